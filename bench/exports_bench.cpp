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
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "bench/peak_rss.hpp"
#include "bench/practice_corpus.hpp"
#include "core/engine/layouts.hpp"
#include "core/exports/csv.hpp"
#include "core/exports/workbook.hpp"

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

}  // namespace

BENCHMARK(BM_ExportsWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportsLinesCsv)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportsWorkbookPieces)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportsLayoutCsv)->Unit(benchmark::kMillisecond)->Iterations(3);
