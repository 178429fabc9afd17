// The PDF documents at practice scale: the monthly report of the 500-file
// corpus (analysed once, outside the timing), with masking off and on, and
// one claim's extract and appeal letter. Peak memory is the process's, so
// run these cases on their own:
//   core_bench --benchmark_filter=Document
#include <benchmark/benchmark.h>

#include "bench/peak_rss.hpp"
#include "bench/practice_corpus.hpp"
#include "core/exports/appeal_letter.hpp"
#include "core/exports/claim_extract.hpp"
#include "core/exports/monthly_report.hpp"

namespace {

namespace engine = quorvial::engine;
namespace exports = quorvial::exports;
namespace privacy = quorvial::privacy;

struct Analysed {
  quorvial::bench::Prepared* files = nullptr;
  const engine::AnalysisResult* result = nullptr;
};

Analysed& analysed() {
  static Analysed a = [] {
    Analysed out;
    out.files = &quorvial::bench::prepared();
    out.result =
        &out.files->files->store.analyzeScope(out.files->scope, quorvial::bench::options(), {});
    return out;
  }();
  return a;
}

// Arg 0: masking off; 1: on (a fresh Redactor seeded with the scope, as
// the page makes one when masking is switched on).
void BM_DocumentMonthlyReport(benchmark::State& state) {
  Analysed& a = analysed();
  const privacy::WorkspaceScope& scope = a.files->files->store.scope(a.files->scope);
  privacy::Redactor redactor(state.range(0) == 1);
  redactor.seed(scope);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string pdf = exports::buildMonthlyReport("Default Workspace", "", scope, *a.result, {},
                                                  redactor, "2026-12-16");
    bytes = pdf.size();
    benchmark::DoNotOptimize(pdf.data());
  }
  state.counters["items"] = static_cast<double>(a.result->items.size());
  state.counters["lines"] = static_cast<double>(a.result->lines.size());
  state.counters["pdfKB"] = static_cast<double>(bytes) / 1e3;
  state.counters["peakRssMB"] = quorvial::bench::peakRssMb();
}

void BM_DocumentClaimExtractAndLetter(benchmark::State& state) {
  Analysed& a = analysed();
  const privacy::WorkspaceScope& scope = a.files->files->store.scope(a.files->scope);
  privacy::Redactor redactor(true);
  redactor.seed(scope);
  const engine::WorkItem& item = a.result->items.front();
  const exports::AppealContext context =
      exports::appealContext(scope, item, "Default Workspace", "");
  const auto& payment = scope.remits.front().file->payments.front();
  for (auto _ : state) {
    std::string extract =
        exports::claimExtractPdf(payment, payment.claims.front(), redactor, "2026-12-16");
    std::string letter = exports::appealLetterPdf(context, redactor, "2026-12-16");
    benchmark::DoNotOptimize(extract.data());
    benchmark::DoNotOptimize(letter.data());
  }
  state.counters["peakRssMB"] = quorvial::bench::peakRssMb();
}

}  // namespace

BENCHMARK(BM_DocumentMonthlyReport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DocumentClaimExtractAndLetter)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
