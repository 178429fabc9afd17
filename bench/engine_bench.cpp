// The engine as the page drives it, at practice scale (the corpus of
// practice_corpus.hpp: 500 remittance files of 100 claims with their 837s):
// every file read once into the engine's state, a re-analysis after a
// settings change with its head, and pages of 100 rows of the recovery queue
// and the claims list for a new filter or search, and first after an
// analysis (the rows' masked text and search lines prepared).
// Peak memory is the process's, so run these cases on their own:
//   core_bench --benchmark_filter=Engine
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "bench/peak_rss.hpp"
#include "bench/practice_corpus.hpp"
#include "core/queries/engine_state.hpp"

namespace {

namespace queries = quorvial::queries;
using quorvial::bench::Corpus;
using quorvial::bench::corpus;

struct EngineLoaded {
  queries::EngineState state;
  nlohmann::json request;
  int analysisId = 0;
};

nlohmann::json ingestCorpus(queries::EngineState& state, const Corpus& c) {
  nlohmann::json request = {{"remits", nlohmann::json::array()},
                            {"submissions", nlohmann::json::array()},
                            {"acks", nlohmann::json::array()},
                            {"tin", ""},
                            {"options", {{"today", "2026-12-16"}}}};
  std::int64_t counter = 0;
  for (const auto& f : c.remits)
    request["remits"].push_back(
        nlohmann::json::parse(state.ingestFile(f.name, f.text, counter))["file"]["handle"]);
  for (const auto& f : c.claims)
    request["submissions"].push_back(
        nlohmann::json::parse(state.ingestFile(f.name, f.text, counter))["file"]["handle"]);
  return request;
}

int analyzeAll(EngineLoaded& e) {
  auto reply = nlohmann::json::parse(e.state.analyze(queries::analyzeRequestFromJson(e.request)));
  return reply["analysis"]["analysisId"];
}

EngineLoaded& engineLoaded() {
  static EngineLoaded e;
  if (e.request.is_null()) e.request = ingestCorpus(e.state, corpus());
  if (e.analysisId == 0) e.analysisId = analyzeAll(e);
  return e;
}

void BM_EngineIngest(benchmark::State& state) {
  const Corpus& c = corpus();
  for (auto _ : state) {
    queries::EngineState engineState;
    benchmark::DoNotOptimize(ingestCorpus(engineState, c));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
  state.counters["files"] = static_cast<double>(c.remits.size() + c.claims.size());
  state.counters["peakRssMB"] = quorvial::bench::peakRssMb();
}

// A settings change: the scope stays, the analysis runs again and its head
// is written.
void BM_EngineReanalyze(benchmark::State& state) {
  EngineLoaded& e = engineLoaded();
  long long minSamples = 3;
  for (auto _ : state) {
    e.request["options"]["minSamples"] = minSamples;
    minSamples = minSamples == 3 ? 5 : 3;
    e.analysisId = analyzeAll(e);
  }
  state.counters["items"] = static_cast<double>(e.state.analysis(e.analysisId).items.size());
  state.counters["peakRssMB"] = quorvial::bench::peakRssMb();
}

// A page of 100 rows for a new filter (arg 0), a new search text (arg 1),
// and the first page after an analysis, its index built (arg 2, the
// analysis itself not timed).
void BM_EngineQueuePage(benchmark::State& state) {
  EngineLoaded& e = engineLoaded();
  const char* types[] = {"all", "denial", "underpayment", "plb", "co45_zero"};
  const char* searches[] = {"co-45", "99213", "pcn", "denied", "zz"};
  queries::ItemStates states;
  std::size_t i = 0, total = 0;
  for (auto _ : state) {
    queries::QueueFilter filter;
    if (state.range(0) == 0) filter.type = types[i % 5];
    if (state.range(0) == 1) filter.search = searches[i % 5];
    if (state.range(0) == 2) {
      state.PauseTiming();
      e.analysisId = analyzeAll(e);
      state.ResumeTiming();
    }
    ++i;
    std::string page = e.state.queuePage(e.analysisId, filter, states, 0, 100);
    total = page.size();
    benchmark::DoNotOptimize(page.data());
  }
  state.counters["items"] = static_cast<double>(e.state.analysis(e.analysisId).items.size());
  state.counters["pageKB"] = static_cast<double>(total) / 1e3;
}

// The same for the claims list: a new search (arg 0), an outcome filter
// (arg 1), the first page after an analysis (arg 2).
void BM_EngineClaimsPage(benchmark::State& state) {
  EngineLoaded& e = engineLoaded();
  const char* searches[] = {"smith", "99214", "pcn-1", "aetna", "zz"};
  const char* outcomes[] = {"denial", "paid", "underpayment", "cob", "all"};
  std::size_t i = 0, claims = 0;
  for (auto _ : state) {
    queries::ClaimsFilter filter;
    if (state.range(0) == 0) filter.search = searches[i % 5];
    if (state.range(0) == 1) filter.outcome = outcomes[i % 5];
    if (state.range(0) == 2) {
      state.PauseTiming();
      e.analysisId = analyzeAll(e);
      state.ResumeTiming();
    }
    ++i;
    std::string page = e.state.claimsPage(e.analysisId, filter, 0, 100);
    benchmark::DoNotOptimize(page.data());
  }
  for (const auto& r : e.state.scope()->remits)
    for (std::size_t p : r.payments) claims += r.file->payments[p].claims.size();
  state.counters["claims"] = static_cast<double>(claims);
  state.counters["peakRssMB"] = quorvial::bench::peakRssMb();
}

}  // namespace

BENCHMARK(BM_EngineIngest)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EngineReanalyze)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EngineQueuePage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EngineClaimsPage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(1.0);
