// Columns at the end of a 100 MB line of UTF-8 text: non-ASCII throughout,
// mostly ASCII (a two-byte character every kilobyte), and pure ASCII read as
// UTF-8 and as a single-byte text, so that the figures compare. A walk from
// the line start (no anchor) is the worst case: once per line after loading
// or changing it (cold), then from the chunks' walk notes; typing and
// stepping at the line end count from the cursor's own column.
#include <benchmark/benchmark.h>

#include "bench/BenchText.h"

#include <memory>
#include <string>

#include "settings/Settings.h"
#include "text/EditBuffer.h"
#include "text/Geometry.h"
#include "text/LineColumns.h"
#include "commands/Dispatcher.h"

namespace tev {
namespace {

constexpr std::int64_t kLineBytes = 100LL * 1000 * 1000;

enum Kind : int { kAsciiSingleByte, kAscii, kMostlyAscii, kNonAscii };

// "Привет, мир → 中文 é " and the like: two-, three- and four-byte
// characters, wide ones among them, with blanks between words.
std::string unitOf(int kind)
{
    if (kind == kNonAscii)
        return "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE2\x86\x92 \xE4\xB8\xAD\xE6\x96\x87 \xC3\xA9"
               "\xF0\x9F\x98\x80\t";
    std::string unit(1000, 'w');
    for (std::size_t i = 4; i < unit.size(); i += 5) unit[i] = ' ';
    if (kind == kMostlyAscii) unit.replace(500, 2, "\xC3\xA9");
    return unit;
}

std::unique_ptr<EditBuffer> lineOf(int kind)
{
    SetBuiltInDefaults();
    auto b = std::make_unique<EditBuffer>();
    const std::string unit = unitOf(kind);
    std::string line;
    line.reserve(static_cast<std::size_t>(kLineBytes) + unit.size());
    while (static_cast<std::int64_t>(line.size()) < kLineBytes) line += unit;
    LoadBenchText(*b, line);
    b->utf8 = kind != kAsciiSingleByte;
    return b;
}

const char* nameOf(int kind)
{
    static const char* const names[] = {"ascii-single-byte", "ascii", "mostly-ascii", "non-ascii"};
    return names[kind];
}

// The column of the line end walked from the line start.
void BM_ColumnOfLineEndFromStart(benchmark::State& state)
{
    const auto b = lineOf(static_cast<int>(state.range(0)));
    ReadPoint p{b->chunks.head(), 0, 0};
    WideColumn column = 0;
    for (auto _ : state) {
        column = ColumnOfPlace(b->chunks, p, 0, ColumnAnchor{}, b->length(), ColumnRulesOf(*b));
        benchmark::DoNotOptimize(column);
    }
    state.counters["column"] = static_cast<double>(column);
    state.SetLabel(nameOf(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ColumnOfLineEndFromStart)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The same with the chunks' walk notes dropped first: the first walk of a
// line after it was loaded or after every chunk of it changed.
void BM_ColumnOfLineEndFromStartCold(benchmark::State& state)
{
    const auto b = lineOf(static_cast<int>(state.range(0)));
    ReadPoint p{b->chunks.head(), 0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        for (std::int32_t c = b->chunks.head(); c >= 0; c = b->chunks[c].next) b->chunks[c].walk.entry = -1;
        state.ResumeTiming();
        benchmark::DoNotOptimize(ColumnOfPlace(b->chunks, p, 0, ColumnAnchor{}, b->length(), ColumnRulesOf(*b)));
    }
    state.SetLabel(nameOf(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ColumnOfLineEndFromStartCold)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The byte of the last column found from the line start.
void BM_FindLastColumnFromStart(benchmark::State& state)
{
    const auto b = lineOf(static_cast<int>(state.range(0)));
    ReadPoint p{b->chunks.head(), 0, 0};
    const WideColumn last = ColumnOfPlace(b->chunks, p, 0, ColumnAnchor{}, b->length(), ColumnRulesOf(*b)) - 1;
    for (auto _ : state) benchmark::DoNotOptimize(FindColumn(b->chunks, p, 0, ColumnAnchor{}, last, ColumnRulesOf(*b)));
    state.SetLabel(nameOf(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_FindLastColumnFromStart)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A key press at the line end: a character typed, then BackSpace, then a
// step left and right; the column comes from the anchor at the cursor.
void BM_KeysAtLineEnd(benchmark::State& state)
{
    const auto b = lineOf(static_cast<int>(state.range(0)));
    ExecuteCommand(*b, cmd::CursorEndOfLine);
    const std::int32_t typed = b->utf8 ? 0x4E2D : 'x';  // a wide character where it can be one
    for (auto _ : state) {
        ExecuteCommand(*b, TypedCharacterRequest(typed));
        ExecuteCommand(*b, cmd::CursorLeft);
        ExecuteCommand(*b, cmd::CursorRight);
        ExecuteCommand(*b, cmd::BackSpace);
        benchmark::DoNotOptimize(b->cursor.column);
    }
    state.counters["column"] = b->cursor.column;
    state.SetLabel(nameOf(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_KeysAtLineEnd)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tev

BENCHMARK_MAIN();
