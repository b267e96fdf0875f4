// Commands on a single line of 100 MB: end of line, word motion, typing and
// deleting to the line end must not walk the line once per byte, and
// motion and typing at the end of the line must not walk it from its start
// (the column anchor).
#include <benchmark/benchmark.h>

#include "bench/BenchText.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "settings/Settings.h"
#include "text/EditBuffer.h"
#include "text/Geometry.h"
#include "text/TextStore.h"
#include "commands/Dispatcher.h"

namespace tev {
namespace {

constexpr std::int64_t kLineBytes = 100LL * 1000 * 1000;

// Loads `lines` copies of a line made by repeating `unit` up to `bytes`.
void loadLines(EditBuffer& b, const std::string& unit, std::int64_t bytes, int lines)
{
    std::string line;
    while (static_cast<std::int64_t>(line.size()) < bytes) line += unit;
    line.resize(static_cast<std::size_t>(bytes));
    std::string text;
    for (int i = 0; i < lines; ++i) text += line + (i + 1 < lines ? "\n" : "");
    LoadBenchText(b, text);
}

std::unique_ptr<EditBuffer> wordLine()
{
    SetBuiltInDefaults();
    auto b = std::make_unique<EditBuffer>();
    loadLines(*b, "word ", kLineBytes, 1);
    return b;
}

void BM_CursorEndOfLine(benchmark::State& state)
{
    const auto b = wordLine();
    for (auto _ : state) {
        ExecuteCommand(*b, cmd::CursorStartOfLine);
        ExecuteCommand(*b, cmd::CursorEndOfLine);
        benchmark::DoNotOptimize(b->cursor.pos);
    }
}
BENCHMARK(BM_CursorEndOfLine)->Unit(benchmark::kMillisecond);

// Word right from the last word of the line, where a column walk from the
// line start per step would cost most.
void BM_CursorWordRight(benchmark::State& state)
{
    const auto b = wordLine();
    ExecuteCommand(*b, cmd::CursorEndOfLine);
    ExecuteCommand(*b, cmd::CursorWordLeft);
    const Pos start = b->cursor.pos;
    for (auto _ : state) {
        GotoPosition(*b, start, false, true);
        ExecuteCommand(*b, cmd::CursorWordRight);
        benchmark::DoNotOptimize(b->cursor.pos);
    }
}
BENCHMARK(BM_CursorWordRight)->Unit(benchmark::kMillisecond);

// One word of 100 MB: word motion runs to the end of the line.
void BM_CursorWordRightOneWord(benchmark::State& state)
{
    SetBuiltInDefaults();
    EditBuffer b;
    loadLines(b, "w", kLineBytes, 1);
    for (auto _ : state) {
        ExecuteCommand(b, cmd::CursorStartOfLine);
        ExecuteCommand(b, cmd::CursorWordRight);
        benchmark::DoNotOptimize(b.cursor.pos);
    }
}
BENCHMARK(BM_CursorWordRightOneWord)->Unit(benchmark::kMillisecond);

void BM_CursorWordLeft(benchmark::State& state)
{
    const auto b = wordLine();
    ExecuteCommand(*b, cmd::CursorEndOfLine);
    const Pos start = b->cursor.pos;
    for (auto _ : state) {
        GotoPosition(*b, start, false, true);
        ExecuteCommand(*b, cmd::CursorWordLeft);
        benchmark::DoNotOptimize(b->cursor.pos);
    }
}
BENCHMARK(BM_CursorWordLeft)->Unit(benchmark::kMillisecond);

// Typing before the last byte of the line.
void BM_TypeCharacter(benchmark::State& state)
{
    const auto b = wordLine();
    ExecuteCommand(*b, cmd::CursorEndOfLine);
    ExecuteCommand(*b, cmd::CursorLeft);
    for (auto _ : state) {
        ExecuteCommand(*b, TypedCharacterRequest('x', 'x'));
        ExecuteCommand(*b, cmd::CursorLeft);
        benchmark::DoNotOptimize(b->cursor.pos);
    }
}
BENCHMARK(BM_TypeCharacter)->Unit(benchmark::kMillisecond);

// Steps left and right at the end of the line, with tabs in it: the column
// is found from the cursor's own, not from the line start.
void BM_CursorLeftRightAtEnd(benchmark::State& state)
{
    SetBuiltInDefaults();
    EditBuffer b;
    loadLines(b, "word\tword ", kLineBytes, 1);
    ExecuteCommand(b, cmd::CursorEndOfLine);
    for (auto _ : state) {
        ExecuteCommand(b, cmd::CursorLeft);
        ExecuteCommand(b, cmd::CursorRight);
        benchmark::DoNotOptimize(b.cursor.pos);
    }
    state.counters["column"] = b.cursor.column;
}
BENCHMARK(BM_CursorLeftRightAtEnd)->Unit(benchmark::kMicrosecond);

void BM_DeleteToEOL(benchmark::State& state)
{
    SetBuiltInDefaults();
    EditBuffer b;
    for (auto _ : state) {
        state.PauseTiming();
        loadLines(b, "word ", kLineBytes, 1);
        GotoPosition(b, 7, false, true);
        state.ResumeTiming();
        ExecuteCommand(b, cmd::DeleteToEOL);
        benchmark::DoNotOptimize(b.length());
    }
}
BENCHMARK(BM_DeleteToEOL)->Unit(benchmark::kMillisecond)->Iterations(3);

// A held cursor key on a text of a million lines: 100 keystrokes merged
// into one command.
void BM_MergedCursorDown(benchmark::State& state)
{
    SetBuiltInDefaults();
    EditBuffer b;
    loadLines(b, "a line of text ", 60, 1000000);
    for (auto _ : state) {
        ExecuteCommand(b, CommandRequest{cmd::CursorDown, 99});
        if (b.cursor.line >= b.lineCount) ExecuteCommand(b, cmd::CursorDocStart);
        benchmark::DoNotOptimize(b.cursor.pos);
    }
}
BENCHMARK(BM_MergedCursorDown)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tev

BENCHMARK_MAIN();
