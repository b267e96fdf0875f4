// Printing and code page conversion of a 10 MB document: taking the copy
// of the text a print starts from (under the document's lock, so typing
// waits for it), formatting every page, and translating every byte from
// one code page to another as one undo step.
#include <benchmark/benchmark.h>

#include "bench/BenchText.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "text/EditBuffer.h"
#include "text/TextStore.h"
#include "documents/CodePageConversion.h"
#include "print/PageFormatter.h"
#include "settings/Settings.h"

namespace tev {
namespace {

std::string document()
{
    std::string text;
    const char* line = "\tint caf\x82 = compute(value, 42); // r\x82sum\x82 of the line\n";
    while (text.size() < (10u << 20)) text += line;
    return text;
}

void BM_PrintSnapshotOf10MB(benchmark::State& state)
{
    EditBuffer b;
    LoadBenchText(b, document());
    for (auto _ : state) benchmark::DoNotOptimize(TextOf(b));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * b.length());
}
BENCHMARK(BM_PrintSnapshotOf10MB)->Unit(benchmark::kMillisecond);

void BM_FormatEveryPageOf10MB(benchmark::State& state)
{
    PrintSnapshot snap;
    snap.text = document();
    snap.fileName = "/src/big.c";
    PageSetup setup;
    for (auto _ : state) {
        PageFormatter pages(snap, setup);
        std::string page;
        while (pages.nextPage(page)) page.clear();
        benchmark::DoNotOptimize(page);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(snap.text.size()));
}
BENCHMARK(BM_FormatEveryPageOf10MB)->Unit(benchmark::kMillisecond);

void BM_ConvertCodePageOf10MB(benchmark::State& state)
{
    gSettings.UndoBufferSize = 1024000;
    const std::string text = document();
    EditBuffer b;
    for (auto _ : state) {
        state.PauseTiming();
        LoadBenchText(b, text);
        state.ResumeTiming();
        std::string error;
        ConvertCodePage(b, 437, 1004, error);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ConvertCodePageOf10MB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tev

BENCHMARK_MAIN();
