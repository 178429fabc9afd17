// Reading a large 835 natively: decode + sniff + read + JSON (what one file
// costs the dispatcher), and the 835 reader alone. The file is generated
// (seeded, ~50 MB) unless QUORVIAL_BENCH_FILE names one, so the Node
// benchmark can run this on the very files it gives the other parsers.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "bench/generator/corpus.hpp"
#include "bench/peak_rss.hpp"
#include "core/readers/decode.hpp"
#include "core/readers/dispatch.hpp"
#include "core/readers/json.hpp"
#include "core/readers/remit.hpp"

namespace {

const std::string& input(bool lineFeeds) {
  static std::string files[2];
  std::string& text = files[lineFeeds ? 1 : 0];
  if (text.empty()) {
    if (const char* path = std::getenv("QUORVIAL_BENCH_FILE")) {
      std::ifstream in(path, std::ios::binary);
      std::ostringstream buffer;
      buffer << in.rdbuf();
      text = buffer.str();
    } else {
      text = quorvial::bench::generateLargeRemit(835, 50'000'000, lineFeeds);
    }
  }
  return text;
}

void report(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["peakRssMB"] = quorvial::bench::peakRssMb();
}

void BM_ReadFileToJson(benchmark::State& state) {
  const std::string& text = input(state.range(0) != 0);
  for (auto _ : state) {
    std::int64_t counter = 0;
    auto json = quorvial::readers::readFile("large.835", text, counter);
    benchmark::DoNotOptimize(json.data());
  }
  report(state, text.size());
}

void BM_Parse835(benchmark::State& state) {
  const std::string& text = input(state.range(0) != 0);
  for (auto _ : state) {
    auto decoded = quorvial::readers::decodeText(text);
    auto file = quorvial::readers::parse835(decoded, "large.835",
                                            {"r1", static_cast<std::int64_t>(text.size())});
    benchmark::DoNotOptimize(file.payments.data());
  }
  report(state, text.size());
}

}  // namespace

// Argument: 0 for "~" terminators, 1 for line feeds.
BENCHMARK(BM_ReadFileToJson)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Parse835)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
