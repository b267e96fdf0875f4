// Speed of the text store on large texts. Sizes: 10 MB and 100 MB; set
// TEV_BENCH_LARGE=1 for 1 GB as well. The text is generated, not read.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "settings/Settings.h"
#include "text/Geometry.h"
#include "text/Journal.h"
#include "text/TextStore.h"

namespace {

using namespace tev;

// Lines of 40 to 100 bytes, loaded in reads of one chunk as the loader does.
std::unique_ptr<EditBuffer> MakeText(std::int64_t bytes)
{
    auto b = std::make_unique<EditBuffer>();
    BeginLoading(*b);
    std::uint32_t seed = 1;
    int lineLeft = 60;
    for (std::int64_t done = 0; done < bytes; done += kChunkSize) {
        const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(kChunkSize, bytes - done));
        auto* p = static_cast<unsigned char*>(std::malloc(kChunkSize));
        for (std::int32_t i = 0; i < n; ++i) {
            if (--lineLeft == 0) {
                p[i] = '\n';
                seed = seed * 1103515245u + 12345u;
                lineLeft = 40 + static_cast<int>((seed >> 16) % 61);
            } else {
                p[i] = static_cast<unsigned char>('a' + i % 26);
            }
        }
        AppendLoadedChunk(*b, p, n, kChunkSize);
    }
    FinishLoading(*b);
    return b;
}

// Cursor and view back to the start without touching the text.
void ResetBufferView(EditBuffer& b)
{
    b.cursor.pos = b.cursor.lineStart = b.view.topPos = 0;
    b.cursor.line = b.view.topLine = b.cursor.column = 1;
}

std::vector<std::int64_t> Sizes()
{
    std::vector<std::int64_t> s{10'000'000, 100'000'000};
    if (const char* large = std::getenv("TEV_BENCH_LARGE"); large && *large == '1') s.push_back(1'000'000'000);
    return s;
}

// One byte typed and deleted again at the start, middle or end, with the
// journal on: the cost a keystroke pays in the store. Reports the median
// and 99th percentile of single operations.
void BM_InsertDeleteByte(benchmark::State& state)
{
    SetBuiltInDefaults();
    const auto size = state.range(0);
    const int where = static_cast<int>(state.range(1));
    auto b = MakeText(size);
    const Pos pos = where == 0 ? 0 : where == 1 ? b->length() / 2 : b->length();
    const LineNo line = LineOfPosition(*b, pos);
    std::vector<double> ns;
    ns.reserve(1 << 20);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        InsertText(*b, pos, "x", 1, line);
        const auto t1 = std::chrono::steady_clock::now();
        DeleteText(*b, pos, 1, line);
        const auto t2 = std::chrono::steady_clock::now();
        const double a = std::chrono::duration<double, std::nano>(t1 - t0).count();
        const double d = std::chrono::duration<double, std::nano>(t2 - t1).count();
        ns.push_back(a);
        ns.push_back(d);
        state.SetIterationTime((a + d) * 1e-9);
    }
    std::sort(ns.begin(), ns.end());
    state.counters["median_ns"] = ns[ns.size() / 2];
    state.counters["p99_ns"] = ns[ns.size() * 99 / 100];
}

void BM_GotoLastLine(benchmark::State& state)
{
    SetBuiltInDefaults();
    auto b = MakeText(state.range(0));
    for (auto _ : state) {
        GotoLine(*b, 1, false);
        GotoLine(*b, b->lineCount, false);
        benchmark::DoNotOptimize(b->cursor.pos);
    }
}

// A middle line from line 1 with the cursor's anchor far away: the line
// scan itself. Reported as bytes scanned per second.
void BM_GotoMiddleLine(benchmark::State& state)
{
    SetBuiltInDefaults();
    auto b = MakeText(state.range(0));
    const LineNo middle = b->lineCount / 2;
    Pos reached = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetBufferView(*b);
        state.ResumeTiming();
        GotoLine(*b, middle, false);
        reached = b->cursor.pos;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * reached);
}

// Heap bytes per text byte right after loading.
void BM_LoadedMemory(benchmark::State& state)
{
    SetBuiltInDefaults();
    double ratio = 0;
    for (auto _ : state) {
        const auto before = mallinfo2().uordblks;
        auto b = MakeText(state.range(0));
        const auto after = mallinfo2().uordblks;
        ratio = static_cast<double>(after - before) / static_cast<double>(b->length());
    }
    state.counters["heap_bytes_per_text_byte"] = ratio;
}

void Args(benchmark::internal::Benchmark* bm, bool withPlace)
{
    for (auto size : Sizes()) {
        if (withPlace)
            for (int where : {0, 1, 2}) bm->Args({size, where});
        else
            bm->Arg(size);
    }
}

}  // namespace

BENCHMARK(BM_InsertDeleteByte)->Apply([](auto* bm) { Args(bm, true); })->UseManualTime()->ArgNames({"bytes", "at"});
BENCHMARK(BM_GotoLastLine)->Apply([](auto* bm) { Args(bm, false); })->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GotoMiddleLine)->Apply([](auto* bm) { Args(bm, false); })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadedMemory)->Apply([](auto* bm) { Args(bm, false); })->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
