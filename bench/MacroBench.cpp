// Playing a recorded macro against running the same commands through the
// dispatcher directly: a macro of 1,000 typing and motion steps, recorded
// through the dispatcher, played 1,000 times on a 10 MB document. The goal
// is a playback at most twice the cost of the direct commands, on the
// calling thread (as nested runs go) and as a worker of the document (as
// the desktop program runs it).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "settings/Settings.h"
#include "bench/BenchText.h"
#include "text/EditBuffer.h"
#include "text/TextStore.h"
#include "commands/BufferJobs.h"
#include "commands/CommandRuns.h"
#include "commands/Dispatcher.h"
#include "keys/Macros.h"
#include "platform/MainThreadQueue.h"
#include "platform/ProgramReset.h"
#include "platform/Shell.h"

namespace tev {
namespace {

constexpr std::int64_t kDocumentBytes = 10LL * 1000 * 1000;
constexpr int kPlays = 1000;

std::shared_ptr<EditBuffer> tenMegabytes()
{
    SetBuiltInDefaults();
    auto b = std::make_shared<EditBuffer>();
    const std::string line = "The quick brown fox jumps over the lazy dog 0123456789 abcdefghij\n";
    std::string text;
    while (static_cast<std::int64_t>(text.size()) < kDocumentBytes) text += line;
    LoadBenchText(*b, text);
    return b;
}

// The main thread of the desktop program as far as runs see it: work
// posted by workers waits in a queue that this thread drains.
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

struct Step {
    CommandId id;
    char c;
};

// Ten steps that type, move and delete, one line down each time; a
// hundred of them make the macro.
std::vector<Step> thousandSteps()
{
    const Step unit[] = {{-1, 'x'},
                         {-1, 'y'},
                         {cmd::CursorRight, 0},
                         {cmd::CursorLeft, 0},
                         {cmd::CursorDown, 0},
                         {-1, 'z'},
                         {cmd::BackSpace, 0},
                         {cmd::CursorEndOfLine, 0},
                         {cmd::CursorStartOfLine, 0},
                         {cmd::CursorRight, 0}};
    std::vector<Step> steps;
    for (int i = 0; i < 100; ++i) steps.insert(steps.end(), std::begin(unit), std::end(unit));
    return steps;
}

void run(EditBuffer& b, const Step& s)
{
    ExecuteCommand(b, CommandRequest{s.id, 0, RequestArgs{s.c, s.c, nullptr}});
}

void BM_DirectCommands(benchmark::State& state)
{
    ResetProgramState();
    const std::vector<Step> steps = thousandSteps();
    for (auto _ : state) {
        state.PauseTiming();
        const auto b = tenMegabytes();
        state.ResumeTiming();
        for (int p = 0; p < kPlays; ++p)
            for (const Step& s : steps) run(*b, s);
        benchmark::DoNotOptimize(b->cursor.pos);
    }
    state.SetItemsProcessed(state.iterations() * kPlays * 1000);
}
BENCHMARK(BM_DirectCommands)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Records the steps through the dispatcher, as a user would.
void recordSteps(EditBuffer& b)
{
    InstallMacroCommands();
    ExecuteCommand(b, cmd::RecordMacro);
    for (const Step& s : thousandSteps()) run(b, s);
    ExecuteCommand(b, cmd::RecordMacro);
}

void playback(benchmark::State& state, bool worker)
{
    ResetProgramState();
    {
        const auto scratch = tenMegabytes();
        recordSteps(*scratch);
    }
    if (Macros().macros.back().steps.size() != 1000) state.SkipWithError("the recording does not hold 1,000 steps");
    SetBackgroundRuns(worker);
    QueueShell queue;
    ShellScope scope(queue);
    for (auto _ : state) {
        state.PauseTiming();
        const auto b = tenMegabytes();
        state.ResumeTiming();
        for (int p = 0; p < kPlays; ++p) {
            ExecuteCommand(*b, cmd::PlayMacro);
            // One playback at a time, as the busy document refuses another;
            // the main thread sleeps until the worker's end is posted.
            if (worker) queue.queue.runUntil([&] { return RunningBufferJobs(b.get()) == 0; });
        }
        benchmark::DoNotOptimize(b->cursor.pos);
    }
    UninstallMacroCommands();
    ResetProgramState();
    state.SetItemsProcessed(state.iterations() * kPlays * 1000);
}

void BM_PlayRecordedMacro(benchmark::State& state)
{
    playback(state, false);
}
BENCHMARK(BM_PlayRecordedMacro)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PlayRecordedMacroAsWorker(benchmark::State& state)
{
    playback(state, true);
}
BENCHMARK(BM_PlayRecordedMacroAsWorker)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace tev

BENCHMARK_MAIN();
