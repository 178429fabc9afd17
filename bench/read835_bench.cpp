// Reading a large 835 natively: decode + sniff + read + JSON (what one file
// costs the dispatcher), and decoding with the 835 reader alone. The file is generated
// (seeded, ~50 MB) unless QUORVIAL_BENCH_FILE names one, so the Node
// benchmark can run this on the very files it gives the other parsers.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>

#include "bench/generator/corpus.hpp"
#include "bench/peak_rss.hpp"
#include "core/readers/decode.hpp"
#include "core/readers/dispatch.hpp"
#include "core/readers/json.hpp"
#include "core/readers/remit.hpp"

namespace {

// The whole file in one string of its size (no buffer grown on the way).
std::string readWhole(const char* path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string bytes;
  if (!in) return bytes;
  bytes.resize(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

const std::string& input(bool lineFeeds) {
  static std::string files[2];
  std::string& text = files[lineFeeds ? 1 : 0];
  if (text.empty()) {
    if (const char* path = std::getenv("QUORVIAL_BENCH_FILE")) {
      text = readWhole(path);
    } else {
      text = quorvial::bench::generateLargeRemit(835, 50'000'000, lineFeeds);
    }
  }
  return text;
}

// The bytes of one read of the file, for a benchmark that hands them to the
// reader: read from disk again when the benchmark is given a file, so that,
// as when a file is opened, the reader's text is the only copy held (and the
// peak counts it once); else a copy of the generated text, which the
// benchmark keeps besides.
std::string freshBytes(bool lineFeeds) {
  if (const char* path = std::getenv("QUORVIAL_BENCH_FILE")) return readWhole(path);
  return input(lineFeeds);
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

// CPU time of the calling thread, in seconds.
double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Bytes the allocator has handed out and not had back (small blocks and
// mapped ones alike).
double heapBytes() {
  struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

// The text as the dispatcher reads a file's bytes handed to it: checked to be
// UTF-8, then moved into the record that keeps it (no copy). The bytes are
// read (see freshBytes) before the clock starts, as a file read from disk
// stands in memory before its reading. The first iteration of a process is reported apart from
// the others ("cold": every page of the records is touched for the first
// time), and so are the bytes a read file holds, the text and its segment
// list included, per byte of input.
void BM_Parse835(benchmark::State& state) {
  const bool lineFeeds = state.range(0) != 0;
  double firstCpu = -1, restCpu = 0, heldPerByte = 0, recordsPerByte = 0;
  std::int64_t rest = 0;
  std::size_t size = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string bytes = freshBytes(lineFeeds);
    size = bytes.size();
    state.ResumeTiming();
    double before = heapBytes() - static_cast<double>(bytes.capacity());
    double start = threadCpuSeconds();
    if (!quorvial::readers::isUtf8(bytes)) {
      state.SkipWithError("the benchmark's file is not UTF-8");
      break;
    }
    auto kept =
        std::make_shared<const std::string>(quorvial::readers::keptUtf8Text(std::move(bytes)));
    auto file = quorvial::readers::parse835(std::move(kept), "large.835",
                                            {"r1", static_cast<std::int64_t>(size)});
    double cpu = threadCpuSeconds() - start;
    benchmark::DoNotOptimize(file.payments.data());
    if (firstCpu < 0) {
      firstCpu = cpu;
      double held = heapBytes() - before;
      const double segmentBytes = static_cast<double>(file.segments.heldBytes());
      heldPerByte = held / static_cast<double>(size);
      recordsPerByte = (held - segmentBytes - static_cast<double>(file.segments.text().size())) /
                       static_cast<double>(size);
    } else {
      restCpu += cpu;
      ++rest;
    }
  }
  report(state, size);
  double mb = static_cast<double>(size) / 1e6;
  state.counters["coldMs"] = firstCpu * 1e3;
  state.counters["coldMBps"] = mb / firstCpu;
  if (rest > 0) {
    state.counters["steadyMs"] = restCpu / static_cast<double>(rest) * 1e3;
    state.counters["steadyMBps"] = mb / (restCpu / static_cast<double>(rest));
  }
  state.counters["heldPerInputByte"] = heldPerByte;
  state.counters["recordsPerInputByte"] = recordsPerByte;
  state.counters["sizeofLine"] = sizeof(quorvial::readers::ServiceLine);
  state.counters["sizeofClaim"] = sizeof(quorvial::readers::RemitClaim);
  state.counters["sizeofAdjustment"] = sizeof(quorvial::readers::Adjustment);
}

// The yardstick the reader is measured against: one memchr pass over the
// same bytes for the segment terminator, counting them.
void BM_Parse835Memchr(benchmark::State& state) {
  const std::string& text = input(state.range(0) != 0);
  const char terminator = state.range(0) != 0 ? '\n' : '~';
  for (auto _ : state) {
    std::size_t found = 0;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    while (at < end) {
      const void* next = std::memchr(at, terminator, static_cast<std::size_t>(end - at));
      if (next == nullptr) break;
      ++found;
      at = static_cast<const char*>(next) + 1;
    }
    benchmark::DoNotOptimize(found);
  }
  report(state, text.size());
}

}  // namespace

// Argument: 0 for "~" terminators, 1 for line feeds.
BENCHMARK(BM_ReadFileToJson)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Parse835)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Parse835Memchr)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
