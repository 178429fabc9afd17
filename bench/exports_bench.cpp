// The workbook and the remittance CSV of the practice-scale corpus (500
// files of 100 claims), masked, as the toolbar's buttons build them: the
// workbook's parts before zipping, and the CSV text. Then the workbook in
// the pieces the page takes (each copied once, as it does), masked and not,
// and the layout CSV of every line column.
//
// Memory: extraMB is how far the process's peak memory rose while the
// writer ran, over what the corpus and its analysis already held; outputMB
// is the size of what the writer returned. Peak memory only rises, so run
// each case on its own:
//   core_bench --benchmark_filter=ExportsWorkbook
//   core_bench --benchmark_filter=ExportsLinesCsv
//   core_bench --benchmark_filter=ExportsWorkbookPieces
//   core_bench --benchmark_filter=ExportsLayoutCsv
//
// Last, the deflate of the workbook's sheets in the writer's pieces, each
// piece on its own as the page's workers take them: the core's compressor
// (argument 0) against zlib at level 6 (argument 1), in MB/s of sheet XML,
// with the compressed size and its ratio to zlib level 6 of the whole parts
// (what gzip -6 writes):
//   core_bench --benchmark_filter=ExportsWorkbookDeflate
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <memory>

#include "bench/peak_rss.hpp"
#include "bench/practice_corpus.hpp"
#include "core/engine/layouts.hpp"
#include "core/exports/csv.hpp"
#include "core/exports/workbook.hpp"
#include "core/zip/deflate.hpp"

namespace {

namespace exports = quorvial::exports;
namespace privacy = quorvial::privacy;
namespace bench = quorvial::bench;

// The analysed corpus, a masked redactor seeded from its scope and one
// that masks nothing.
struct Analysed {
  bench::Prepared& p = bench::prepared();
  const quorvial::engine::AnalysisResult& analysis =
      p.files->store.analyzeScope(p.scope, bench::options(), {});
  privacy::Redactor redactor{true};
  privacy::Redactor plain{false};
  Analysed() { redactor.seed(p.files->store.scope(p.scope)); }
};

Analysed& analysed() {
  static Analysed a;
  return a;
}

template <typename Build>
void runWriter(benchmark::State& state, Build build) {
  Analysed& a = analysed();
  const double before = bench::peakRssMb();
  std::size_t bytes = 0;
  for (auto _ : state) bytes = build(a);
  state.counters["outputMB"] = static_cast<double>(bytes) / 1e6;
  state.counters["extraMB"] = bench::peakRssMb() - before;
  state.counters["lines"] = static_cast<double>(a.analysis.lines.size());
  state.counters["items"] = static_cast<double>(a.analysis.items.size());
}

void BM_ExportsWorkbook(benchmark::State& state) {
  runWriter(state, [](Analysed& a) {
    exports::PackageParts parts = exports::buildWorkbook(
        a.p.files->store.scope(a.p.scope), a.analysis, a.redactor, "2026-12-16T09:30:00.000Z");
    std::size_t bytes = 0;
    for (const auto& part : parts) bytes += part.bytes.size();
    benchmark::DoNotOptimize(parts.data());
    return bytes;
  });
}

void BM_ExportsLinesCsv(benchmark::State& state) {
  runWriter(state, [](Analysed& a) {
    std::string text =
        exports::buildLinesCsv(a.p.files->store.scope(a.p.scope), a.analysis, a.redactor);
    benchmark::DoNotOptimize(text.data());
    return text.size();
  });
}

// Each piece copied into a buffer of its own and dropped, as the page hands
// a piece on to be deflated.
class CopiedPieces final : public exports::PartSink {
 public:
  void part(std::string_view) override {}
  void bytes(std::string_view piece) override {
    std::unique_ptr<char[]> copy(new char[piece.size()]);
    std::copy(piece.begin(), piece.end(), copy.get());
    benchmark::DoNotOptimize(copy.get());
    total += piece.size();
  }
  std::size_t total = 0;
};

// Argument 1: masked; 0: not.
void BM_ExportsWorkbookPieces(benchmark::State& state) {
  const bool masked = state.range(0) == 1;
  runWriter(state, [masked](Analysed& a) {
    CopiedPieces sink;
    exports::writeWorkbook(a.p.files->store.scope(a.p.scope), a.analysis,
                           masked ? a.redactor : a.plain, "2026-12-16T09:30:00.000Z", sink);
    return sink.total;
  });
}

void BM_ExportsLayoutCsv(benchmark::State& state) {
  const quorvial::engine::ExportLayout layout = quorvial::engine::presetLayouts().front();
  runWriter(state, [&layout](Analysed& a) {
    std::string text =
        exports::buildLayoutCsv(layout, a.p.files->store.scope(a.p.scope), a.analysis, a.redactor);
    benchmark::DoNotOptimize(text.data());
    return text.size();
  });
}

// The workbook's parts in the writer's pieces, kept.
class KeptPieces final : public exports::PartSink {
 public:
  void part(std::string_view) override { parts.emplace_back(); }
  void bytes(std::string_view piece) override { parts.back().emplace_back(piece); }
  std::vector<std::vector<std::string>> parts;
};

std::size_t zlibLevel6(const std::uint8_t* data, std::size_t size, bool syncFlush,
                       std::vector<std::uint8_t>& out) {
  z_stream stream{};
  deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  out.resize(deflateBound(&stream, static_cast<uLong>(size)) + 16);
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(size);
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, syncFlush ? Z_SYNC_FLUSH : Z_FINISH);
  const std::size_t written = stream.total_out;
  deflateEnd(&stream);
  return written;
}

// Argument 0: the core's compressor; 1: zlib level 6.
void BM_ExportsWorkbookDeflate(benchmark::State& state) {
  const bool zlib = state.range(0) == 1;
  Analysed& a = analysed();
  KeptPieces sink;
  exports::writeWorkbook(a.p.files->store.scope(a.p.scope), a.analysis, a.redactor,
                         "2026-12-16T09:30:00.000Z", sink);
  std::size_t input = 0;
  std::size_t whole = 0;
  std::vector<std::uint8_t> out;
  for (const auto& pieces : sink.parts) {
    std::string joined;
    for (const auto& piece : pieces) joined += piece;
    input += joined.size();
    whole +=
        zlibLevel6(reinterpret_cast<const std::uint8_t*>(joined.data()), joined.size(), false, out);
  }
  quorvial::zip::Deflater deflater;
  std::size_t compressed = 0;
  for (auto _ : state) {
    compressed = 0;
    for (const auto& pieces : sink.parts)
      for (const auto& piece : pieces) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(piece.data());
        if (zlib) {
          compressed += zlibLevel6(bytes, piece.size(), true, out);
        } else {
          out.resize(quorvial::zip::deflateBound(piece.size()));
          compressed += deflater.compress(bytes, piece.size(), false, out.data());
        }
      }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(input * state.iterations()));
  state.counters["inputMB"] = static_cast<double>(input) / 1e6;
  state.counters["compressedMB"] = static_cast<double>(compressed) / 1e6;
  state.counters["vsWholeLevel6"] = static_cast<double>(compressed) / static_cast<double>(whole);
}

}  // namespace

BENCHMARK(BM_ExportsWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportsLinesCsv)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportsWorkbookPieces)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportsLayoutCsv)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportsWorkbookDeflate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
