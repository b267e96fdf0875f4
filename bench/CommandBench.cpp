// Placeholder: filled in by the command benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
