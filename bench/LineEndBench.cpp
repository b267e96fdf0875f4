// Converting every line end of a 100 MB text, both ways: one pass that
// rewrites the text a window at a time, journalled as one undo step.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchText.h"
#include "text/LineEnds.h"

namespace tev {
namespace {

constexpr std::size_t kSize = 100'000'000;

// Lines of 40 to 100 characters, each ended the given way.
std::string lines(const char* end)
{
    std::string s;
    s.reserve(kSize + 200);
    unsigned n = 0;
    while (s.size() < kSize) {
        s.append(40 + (n * 37) % 61, static_cast<char>('a' + n % 26));
        s += end;
        ++n;
    }
    return s;
}

void convert(benchmark::State& state, const char* end, std::int32_t to)
{
    const std::string text = lines(end);
    auto b = std::make_shared<EditBuffer>();
    for (auto _ : state) {
        state.PauseTiming();
        LoadBenchText(*b, text);
        state.ResumeTiming();
        benchmark::DoNotOptimize(ConvertLineEnds(*b, to));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_ConvertCrLfToLf100MB(benchmark::State& state)
{
    convert(state, "\r\n", kEolLf);
}
BENCHMARK(BM_ConvertCrLfToLf100MB)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ConvertLfToCrLf100MB(benchmark::State& state)
{
    convert(state, "\n", kEolCrLf);
}
BENCHMARK(BM_ConvertLfToCrLf100MB)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace tev

BENCHMARK_MAIN();
