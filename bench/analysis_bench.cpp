// The analysis at practice scale: 500 remittance files of 100 claims each
// with the 837s that submitted those claims. Times registering the files
// (reading them into the resident store, as the page does once per drop),
// the first analysis of a scope (matching and building the lines included),
// a re-analysis after a workspace change that keeps the same claims,
// a re-analysis of the same scope after a settings change, the JSON texts,
// and a re-analysis with its head JSON (what one settings change costs the
// page's core before the text crosses).
//
// The corpus and its environment settings are those of practice_corpus.hpp.
// Peak memory is the process's, so run these cases on their own:
//   core_bench --benchmark_filter=Analysis
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/peak_rss.hpp"
#include "bench/practice_corpus.hpp"
#include "core/engine/analysis.hpp"
#include "core/readers/json.hpp"
#include "core/resident/resident.hpp"

namespace {

namespace readers = quorvial::readers;
namespace engine = quorvial::engine;
namespace privacy = quorvial::privacy;
using quorvial::bench::Corpus;
using quorvial::bench::corpus;
using quorvial::bench::options;
using quorvial::bench::Prepared;
using quorvial::bench::prepared;
using quorvial::bench::registerCorpus;

void counts(benchmark::State& state, const engine::AnalysisResult& r) {
  state.counters["lines"] = static_cast<double>(r.lines.size());
  state.counters["items"] = static_cast<double>(r.items.size());
  state.counters["baselines"] = static_cast<double>(r.baselines.size());
  state.counters["patterns"] = static_cast<double>(r.systemicPatterns.size());
}

void BM_AnalysisRegister(benchmark::State& state) {
  const Corpus& c = corpus();
  std::size_t payments = 0;
  for (auto _ : state) {
    auto files = registerCorpus(c);
    payments = 0;
    for (int h : files->remits) payments += files->store.remit(h).payments.size();
    benchmark::DoNotOptimize(files.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
  state.counters["files"] = static_cast<double>(c.remits.size() + c.claims.size());
  state.counters["MB"] = static_cast<double>(c.bytes) / 1e6;
  state.counters["payments"] = static_cast<double>(payments);
  state.counters["peakRssMB"] = quorvial::bench::peakRssMb();
}

// The scope's payments and claims as the analysis reads them.
engine::AnalysisInput scopeInput(const privacy::WorkspaceScope& scope) {
  engine::AnalysisInput input;
  for (const privacy::ScopedRemit& r : scope.remits) {
    input.remitFiles.push_back(r.file);
    for (std::size_t p : r.payments) input.payments.push_back(&r.file->payments[p]);
  }
  for (const privacy::ScopedSubmission& sub : scope.subs) {
    input.submissionFiles.push_back(sub.file);
    for (std::size_t c : sub.claims) input.submittedClaims.push_back(&sub.file->claims[c]);
  }
  return input;
}

// A session of its own each time: matching the claims and building the
// lines are timed every iteration, as when the page analyses a scope for the
// first time. (The store keeps its session for another scope of the same
// payments and claims, so going through it would time a re-analysis.)
void BM_AnalysisFirst(benchmark::State& state) {
  Prepared& p = prepared();
  const engine::AnalysisInput input = scopeInput(p.files->store.scope(p.scope));
  std::size_t lines = 0, items = 0;
  for (auto _ : state) {
    engine::AnalysisSession session(input);
    const engine::AnalysisResult& result = session.analyze(options());
    benchmark::DoNotOptimize(&result);
    lines = result.lines.size();
    items = result.items.size();
    state.PauseTiming();
    { engine::AnalysisSession gone = std::move(session); }
    state.ResumeTiming();
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["items"] = static_cast<double>(items);
  state.counters["peakRssMB"] = quorvial::bench::peakRssMb();
}

// A workspace change that keeps every payment and claim in: a new scope of
// the same files, analysed through the store, which reuses what its
// session matched and built.
void BM_AnalysisWorkspaceChange(benchmark::State& state) {
  Prepared& p = prepared();
  p.files->store.analyzeScope(p.scope, options(), {});
  const engine::AnalysisResult* result = nullptr;
  for (auto _ : state) {
    state.PauseTiming();
    int scope = p.files->store.makeScope(p.files->remits, p.files->subs, "", {});
    state.ResumeTiming();
    result = &p.files->store.analyzeScope(scope, options(), {});
    benchmark::DoNotOptimize(result);
    state.PauseTiming();
    p.files->store.releaseScope(scope);
    state.ResumeTiming();
  }
  counts(state, *result);
  state.counters["peakRssMB"] = quorvial::bench::peakRssMb();
}

// The same scope again with changed settings; the scope's first analysis
// is done before the clock starts.
void BM_AnalysisAnalyze(benchmark::State& state) {
  Prepared& p = prepared();
  long long minSamples = 3;
  const engine::AnalysisResult* result = &p.files->store.analyzeScope(p.scope, options(), {});
  for (auto _ : state) {
    engine::AnalysisOptions o = options();
    o.minSamples = minSamples;
    minSamples = minSamples == 3 ? 5 : 3;
    result = &p.files->store.analyzeScope(p.scope, o, {});
    benchmark::DoNotOptimize(result);
  }
  counts(state, *result);
  state.counters["peakRssMB"] = quorvial::bench::peakRssMb();
}

// Arg 0: the whole result; 1: the head the page gets at once; 2: the lines
// and claim matches it reads when a view needs them.
void BM_AnalysisJson(benchmark::State& state) {
  Prepared& p = prepared();
  const engine::AnalysisResult& result = p.files->store.analyzeScope(p.scope, options(), {});
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text;
    if (state.range(0) == 0) text = engine::analysisResultJson(result);
    if (state.range(0) == 1) text = engine::analysisHeadJson(result);
    if (state.range(0) == 2)
      text = engine::analysedLinesJson(result) + engine::claimMatchesJson(result);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["jsonMB"] = static_cast<double>(bytes) / 1e6;
  state.counters["peakRssMB"] = quorvial::bench::peakRssMb();
}

// What the page's analyzeRemits binding does for one re-analysis.
void BM_AnalysisAnalyzeToJson(benchmark::State& state) {
  Prepared& p = prepared();
  long long minSamples = 3;
  std::size_t bytes = 0;
  for (auto _ : state) {
    engine::AnalysisOptions o = options();
    o.minSamples = minSamples;
    minSamples = minSamples == 3 ? 5 : 3;  // a settings change each time
    std::string text = engine::analysisHeadJson(p.files->store.analyzeScope(p.scope, o, {}));
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  counts(state, p.files->store.lastAnalysis());
  state.counters["jsonMB"] = static_cast<double>(bytes) / 1e6;
  state.counters["peakRssMB"] = quorvial::bench::peakRssMb();
}

}  // namespace

BENCHMARK(BM_AnalysisRegister)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AnalysisFirst)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AnalysisWorkspaceChange)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AnalysisAnalyze)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AnalysisJson)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AnalysisAnalyzeToJson)->Unit(benchmark::kMillisecond)->MinTime(2.0);
