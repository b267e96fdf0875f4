// Formatting a 10 MB block of prose to the right margin (one undo step),
// and bracket matching across 100 MB, which must scan at memory speed.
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

// Paragraphs of short lines (as typed without word wrap), each about 600
// bytes, separated by empty lines.
std::string prose(std::size_t bytes)
{
    const char* words[] = {"the", "editor", "formats", "running", "text,", "joins", "short", "lines.", "and", "breaks"};
    std::string s;
    unsigned k = 0;
    // The length is checked only between paragraphs, so the result can run past `bytes` by up to
    // one paragraph.
    while (s.size() < bytes) {
        for (int line = 0; line < 12; ++line) {
            for (int w = 0; w < 6; ++w) {
                s += words[k++ % 10];
                // There is no blank after the sixth word, so no line ends in a space.
                s += w < 5 ? " " : "";
            }
            s += '\n';
        }
        s += '\n';
    }
    return s;
}

void BM_FormatParagraphsInBlock10MB(benchmark::State& state)
{
    SetBuiltInDefaults();
    gSettings.PersistentBlocks = 1;
    const std::string text = prose(10u << 20);
    auto b = std::make_unique<EditBuffer>();
    for (auto _ : state) {
        // Reloading the text and setting the block are not timed; each run formats the same
        // unformatted text.
        state.PauseTiming();
        LoadBenchText(*b, text);
        b->block.begin.pos = 0;
        b->block.begin.line = 1;
        b->block.begin.column = 1;
        b->block.end.pos = b->length();
        b->block.end.line = b->lineCount;
        b->block.end.column = 1;
        state.ResumeTiming();
        ExecuteCommand(*b, cmd::FormatParagraphsInBlock);
        benchmark::DoNotOptimize(b->length());
    }
    // The throughput is counted from the input size, not from the formatted length.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_FormatParagraphsInBlock10MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BracketMatchAcross100MB(benchmark::State& state)
{
    SetBuiltInDefaults();
    // One bracket pair encloses about 100 MB that holds no other brackets, so the match has to
    // scan the whole text.
    std::string text = "(";
    while (text.size() < (100u << 20)) text += "int x = y + z; // no brackets here at all\n";
    text += ")";
    auto b = std::make_unique<EditBuffer>();
    // The text is loaded once; only the cursor is reset before each match.
    LoadBenchText(*b, text);
    for (auto _ : state) {
        // The cursor goes back to the opening bracket at position 0 before each match.
        GotoPosition(*b, 0, false, true);
        ExecuteCommand(*b, cmd::BracketMatch);
        benchmark::DoNotOptimize(b->cursor.pos);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_BracketMatchAcross100MB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tev

BENCHMARK_MAIN();
