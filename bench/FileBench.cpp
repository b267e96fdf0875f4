// Placeholder: filled in by the file benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
