// A normal block of 100 MB copied to the clipboard, cut to it and pasted
// back, against a memcpy of the same bytes. The clipboard is an in-memory
// shell that keeps the bytes it is given (its own cost: one copy).
#include <benchmark/benchmark.h>

#include "bench/BenchText.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "settings/Settings.h"
#include "text/EditBuffer.h"
#include "text/Geometry.h"
#include "text/Journal.h"
#include "text/TextStore.h"
#include "commands/BlockTransforms.h"
#include "commands/ClipboardCommands.h"
#include "commands/Dispatcher.h"
#include "platform/Shell.h"

namespace tev {
namespace {

constexpr std::size_t kBlockBytes = 100u * 1000 * 1000;

// Messages and beeps are dropped and every question is answered Yes. post and send run the
// function at once on the calling thread, so work a command hands off is done before
// ExecuteCommand returns. Clipboard text and blocks share the single string `bytes`.
class MemoryClipboard : public Shell {
public:
    void beep(int, int) override {}
    void showMessage(int, const std::string&, const std::string&, MessageIcon) override {}
    Answer ask(int, const std::string&, const std::string&, QuestionButtons) override { return Answer::Yes; }
    std::string clipboardText() override { return bytes; }
    void setClipboardText(const std::string& text) override { bytes = text; }
    bool putBlock(std::string text, bool) override
    {
        bytes = std::move(text);
        return true;
    }
    // The last flag is set only when bytes are held; the held bytes stay, so each paste can take
    // them again.
    ClipboardBlock takeBlock() override { return ClipboardBlock{bytes, false, !bytes.empty()}; }
    void post(std::function<void()> fn) override { fn(); }
    void send(std::function<void()> fn) override { fn(); }
    bool onMainThread() const override { return true; }
    std::string bytes;
};

// Built once per run. The line has 67 bytes: 1,492,537 copies make 99,999,979 bytes, and 21 'x'
// bytes pad it to 10^8, so the text ends without a line feed.
const std::string& blockText()
{
    static const std::string text = [] {
        std::string t;
        t.reserve(kBlockBytes);
        const std::string line = "the quick brown fox jumps over the lazy dog, line of a large block\n";
        while (t.size() + line.size() <= kBlockBytes) t += line;
        t.resize(kBlockBytes, 'x');
        return t;
    }();
    return text;
}

// The begin coordinates are set by hand; the end line and column are read from the cursor after
// GotoPosition has moved it to the end, so they come from the buffer's own geometry.
void markAll(EditBuffer& b)
{
    GotoPosition(b, 0, false, true);
    b.block.begin.pos = 0;
    b.block.begin.line = 1;
    b.block.begin.column = 1;
    GotoPosition(b, b.length(), false, true);
    b.block.end.pos = b.length();
    b.block.end.line = b.cursor.line;
    b.block.end.column = b.cursor.column;
}

void BM_MemcpyOfTheBlock(benchmark::State& state)
{
    const std::string& text = blockText();
    // The destination is allocated once outside the loop, so after the first copy its pages are
    // already mapped.
    std::string out(text.size(), '\0');
    for (auto _ : state) {
        std::memcpy(out.data(), text.data(), text.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MemcpyOfTheBlock)->Unit(benchmark::kMillisecond);

// The same into memory taken fresh each time, as every copy of a block is.
void BM_MemcpyIntoFreshMemory(benchmark::State& state)
{
    const std::string& text = blockText();
    for (auto _ : state) {
        // A fresh allocation each iteration, so page faults on new memory are part of the time.
        std::unique_ptr<char[]> out(new char[text.size()]);
        std::memcpy(out.get(), text.data(), text.size());
        benchmark::DoNotOptimize(out.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MemcpyIntoFreshMemory)->Unit(benchmark::kMillisecond);

void BM_CopyBlockToClipboard(benchmark::State& state)
{
    SetBuiltInDefaults();
    gSettings.PersistentBlocks = 1;
    MemoryClipboard clipboard;
    ShellScope scope(clipboard);
    auto b = std::make_unique<EditBuffer>();
    LoadBenchText(*b, blockText());
    // Marked once before the loop, so every iteration copies the same block.
    markAll(*b);
    for (auto _ : state) {
        ExecuteCommand(*b, cmd::CopyBlockToClipbrd);
        benchmark::DoNotOptimize(clipboard.bytes.data());
    }
    // Checked once after timing: the clipboard must hold the exact 10^8 bytes.
    if (clipboard.bytes != blockText()) state.SkipWithError("the clipboard does not hold the block");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlockBytes));
}
BENCHMARK(BM_CopyBlockToClipboard)->Unit(benchmark::kMillisecond);

void BM_CutBlockToClipboard(benchmark::State& state)
{
    SetBuiltInDefaults();
    MemoryClipboard clipboard;
    ShellScope scope(clipboard);
    auto b = std::make_unique<EditBuffer>();
    for (auto _ : state) {
        // A cut leaves the buffer empty, so the text is reloaded and marked with timing paused;
        // the iteration count is fixed at five.
        state.PauseTiming();
        LoadBenchText(*b, blockText());
        markAll(*b);
        state.ResumeTiming();
        ExecuteCommand(*b, cmd::CutBlockToClipbrd);
        benchmark::DoNotOptimize(b->length());
    }
    if (b->length() != 0 || clipboard.bytes.size() != kBlockBytes) state.SkipWithError("the cut went wrong");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlockBytes));
}
BENCHMARK(BM_CutBlockToClipboard)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PasteBlockFromClipboard(benchmark::State& state)
{
    SetBuiltInDefaults();
    MemoryClipboard clipboard;
    clipboard.bytes = blockText();
    ShellScope scope(clipboard);
    auto b = std::make_unique<EditBuffer>();
    for (auto _ : state) {
        state.PauseTiming();
        // An empty text gives an empty buffer, so each paste inserts the full 10^8 bytes into
        // nothing.
        LoadBenchText(*b, "");
        state.ResumeTiming();
        ExecuteCommand(*b, cmd::PasteBlockFromClipbrd);
        benchmark::DoNotOptimize(b->length());
    }
    if (b->length() != static_cast<Pos>(kBlockBytes)) state.SkipWithError("the paste went wrong");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlockBytes));
}
BENCHMARK(BM_PasteBlockFromClipboard)->Unit(benchmark::kMillisecond)->Iterations(5);

// One step of a blank conversion in a 100 MB block: how long the worker
// holds the document's lock at a time, the painter of its window waiting
// at most that long (other documents never wait for it).
void BM_BlankConversionStep(benchmark::State& state)
{
    SetBuiltInDefaults();
    std::string text;
    text.reserve(kBlockBytes);
    // The line has 45 bytes with runs of blanks: 2,222,222 copies make 99,999,990 bytes, with no
    // padding.
    const std::string line = "        value = other   +  42;  // a comment\n";
    while (text.size() + line.size() <= kBlockBytes) text += line;
    auto b = std::make_unique<EditBuffer>();
    LoadBenchText(*b, text);
    markAll(*b);
    BlankConversion job = StartBlankConversion(*b, true);
    for (auto _ : state) {
        // When a step returns true, the job is finished and started again with timing paused, so
        // every timed iteration is a single step.
        if (BlankConversionStep(*b, job, 200)) {
            state.PauseTiming();
            FinishBlankConversion(*b, job);
            job = StartBlankConversion(*b, true);
            state.ResumeTiming();
        }
    }
    // Ends the job left open by the last iteration.
    FinishBlankConversion(*b, job);
}
BENCHMARK(BM_BlankConversionStep)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
}  // namespace tev

BENCHMARK_MAIN();
