// Esc and the window while a worker runs on a 100 MB document.
//
// Esc to stop: each kind of run (a repetition, a macro playback, a block
// conversion, a multi-file search across the open document, printing to a
// file) is started, left to go for 30 ms, then stopped as Esc stops it;
// the time is from the stop request until the run has ended and its end
// has run on the main thread. The goal is at most 100 ms.
//
// Key to frame: a key press in another window and its painted frame, and
// a frame of the busy window itself, while a block conversion (which
// leaves its window painting) goes on the 100 MB document. The goal is a
// p99 of at most 8 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchText.h"
#include "text/EditBuffer.h"
#include "text/TextStore.h"
#include "commands/BufferJobs.h"
#include "commands/CommandArgs.h"
#include "commands/CommandRuns.h"
#include "commands/Dispatcher.h"
#include "keys/KeyBindings.h"
#include "keys/Macros.h"
#include "platform/MainThreadQueue.h"
#include "platform/ProgramReset.h"
#include "platform/Shell.h"
#include "print/PrintJob.h"
#include "search/MultiSearch.h"
#include "settings/Settings.h"
#include "view/gui/DocumentView.h"
#include "view/gui/EditWindow.h"

namespace tev {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int64_t k100MB = 100LL << 20;

class QueueShell final : public Shell {
public:
    void beep(int, int) override {}
    void showMessage(int, const std::string&, const std::string&, MessageIcon) override {}
    Answer ask(int, const std::string&, const std::string&, QuestionButtons) override { return Answer::Cancel; }
    std::string clipboardText() override { return {}; }
    void setClipboardText(const std::string&) override {}
    void post(std::function<void()> fn) override { queue.post(std::move(fn)); }
    void send(std::function<void()> fn) override { queue.send(std::move(fn)); }
    bool onMainThread() const override { return queue.onMainThread(); }

    MainThreadQueue queue;
};

QueueShell& mainThread()
{
    static QueueShell shell;
    static const bool installed = [] {
        SetShell(&shell);
        return true;
    }();
    (void)installed;
    return shell;
}

std::shared_ptr<EditBuffer> document(std::int64_t bytes)
{
    auto b = std::make_shared<EditBuffer>();
    const std::string line = "    for (int i = 0; i < n; ++i)        total += values[i] * 2;  // twice\n";
    std::string text;
    while (static_cast<std::int64_t>(text.size()) < bytes) text += line;
    LoadBenchText(*b, text);
    return b;
}

void prepare()
{
    ResetProgramState();
    SetBuiltInDefaults();
    ResetKeyBindings(true);
    mainThread();
    InstallMacroCommands();
    SetBackgroundRuns(true);
}

// The 100 MB document, marked whole as a block.
std::shared_ptr<EditBuffer> markedDocument()
{
    auto b = document(k100MB);
    std::lock_guard<std::recursive_mutex> g(b->lock);
    ExecuteCommand(*b, cmd::CursorDocStart);
    ExecuteCommand(*b, cmd::MarkEndOfDoc);
    return b;
}

void startRepetition(EditBuffer& b)
{
    std::lock_guard<std::recursive_mutex> g(b.lock);
    ExecuteCommand(b, ArgumentRequest(cmd::RepeatNextCommand, CommandArgs().addInt32(2147483647)));
    ExecuteCommand(b, TypedCharacterRequest('x', 'x'));
}

void startPlayback(EditBuffer& b)
{
    RecordedMacro& slot = Macros().macros.back();
    slot.steps.clear();
    for (int i = 0; i < 1000000; ++i) {
        slot.steps.push_back(RecordedStep{-1, 0, 'x', 'x', std::nullopt});
        slot.steps.push_back(RecordedStep{cmd::CursorDown, 0, 0, 0, std::nullopt});
    }
    std::lock_guard<std::recursive_mutex> g(b.lock);
    ExecuteCommand(b, cmd::PlayMacro);
}

void startConversion(EditBuffer& b)
{
    std::lock_guard<std::recursive_mutex> g(b.lock);
    ExecuteCommand(b, cmd::BlockTabFix);
}

void startPrint(EditBuffer& b)
{
    PrintRequest request;
    request.setup = CurrentPageSetup();
    request.target = PrintTarget{PrintTargetKind::File, "/dev/null"};
    std::string refusal;
    std::lock_guard<std::recursive_mutex> g(b.lock);
    StartPrint(b, std::move(request), refusal);
}

// A multi-file search of the open document as the program runs it: a
// job of the document whose search finds nothing.
void startMultiSearch(EditBuffer& b)
{
    BufferJob job;
    job.busyField = &BusyState::search;
    job.work = [](JobControl& c) {
        MultiRun run;
        run.pattern = PreparePattern("no such words here", SearchOptions{}, SeparatorClass(" \t\n"));
        run.masks = "*.nothing";
        run.path = "/nonexistent";
        MultiSearch search(run, std::make_shared<FoundList>());
        JobRunControl control(c);
        RunAcrossDocuments(search, {RunDocument{&c.buffer(), "big.txt", true, 0, ""}}, control);
    };
    StartBufferJob(b, std::move(job));
}

void EscToStop(benchmark::State& state, std::shared_ptr<EditBuffer> (*make)(), void (*start)(EditBuffer&))
{
    prepare();
    const std::shared_ptr<EditBuffer> b = make();
    QueueShell& shell = mainThread();
    std::vector<double> ms;
    for (auto _ : state) {
        start(*b);
        const Clock::time_point until = Clock::now() + std::chrono::milliseconds(30);
        while (Clock::now() < until) {
            shell.queue.runPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const Clock::time_point t0 = Clock::now();
        StopBufferJobs(nullptr);
        shell.queue.runUntil([&] { return RunningBufferJobs(nullptr) == 0; });
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
    UninstallMacroCommands();
}

std::shared_ptr<EditBuffer> big()
{
    return document(k100MB);
}

void BM_EscStopsRepetition(benchmark::State& s) { EscToStop(s, big, startRepetition); }
void BM_EscStopsPlayback(benchmark::State& s) { EscToStop(s, big, startPlayback); }
void BM_EscStopsBlockConversion(benchmark::State& s) { EscToStop(s, markedDocument, startConversion); }
void BM_EscStopsMultiFileSearch(benchmark::State& s) { EscToStop(s, big, startMultiSearch); }
void BM_EscStopsPrinting(benchmark::State& s) { EscToStop(s, big, startPrint); }
BENCHMARK(BM_EscStopsRepetition)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_EscStopsPlayback)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_EscStopsBlockConversion)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_EscStopsMultiFileSearch)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_EscStopsPrinting)->Unit(benchmark::kMillisecond)->Iterations(10);

// Key to frame while a block conversion runs on the 100 MB document:
// `other` presses keys in a second window, otherwise the busy window's
// own frame is painted (as after an expose or a scroll of its bar).
void FrameWhileConverting(benchmark::State& state, bool other)
{
    prepare();
    QueueShell& shell = mainThread();
    const std::shared_ptr<EditBuffer> busy = markedDocument();
    const std::shared_ptr<EditBuffer> small = document(4096);
    DocumentView busyView(*busy);
    DocumentView smallView(*small);
    for (DocumentView* v : {&busyView, &smallView}) {
        v->resize(660, 440);
        v->show();
    }
    QApplication::processEvents();
    QImage image(QSize(660, 420), QImage::Format_RGB32);
    std::vector<double> ns;
    int i = 0;
    startConversion(*busy);
    for (auto _ : state) {
        if (RunningBufferJobs(busy.get()) == 0) startConversion(*busy);
        shell.queue.runPending();
        const Clock::time_point t0 = Clock::now();
        QPainter p(&image);
        if (other) {
            const bool typing = i++ % 2 == 0;
            QKeyEvent press(QEvent::KeyPress, typing ? Qt::Key_X : Qt::Key_Backspace, Qt::NoModifier, typing ? "x" : "");
            QApplication::sendEvent(smallView.editWindow(), &press);
            smallView.editWindow()->render(&p);
        } else {
            busyView.editWindow()->render(&p);
        }
        ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
        // The main loop's pace: a frame every few milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    StopBufferJobs(nullptr);
    shell.queue.runUntil([&] { return RunningBufferJobs(nullptr) == 0; });
    std::sort(ns.begin(), ns.end());
    state.counters["median_us"] = ns[ns.size() / 2] / 1000;
    state.counters["p99_us"] = ns[ns.size() * 99 / 100] / 1000;
    UninstallMacroCommands();
}

void BM_KeyToFrameInAnotherWindowWhileConverting100MB(benchmark::State& s) { FrameWhileConverting(s, true); }
void BM_FrameOfTheBusyWindowWhileConverting100MB(benchmark::State& s) { FrameWhileConverting(s, false); }
BENCHMARK(BM_KeyToFrameInAnotherWindowWhileConverting100MB)->Unit(benchmark::kMicrosecond)->Iterations(500);
BENCHMARK(BM_FrameOfTheBusyWindowWhileConverting100MB)->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace
}  // namespace tev

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
