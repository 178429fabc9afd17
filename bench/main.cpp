// The one entry point of the benchmark binary; every *_bench.cpp in this
// folder registers its cases with BENCHMARK() and leaves main to this file.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
