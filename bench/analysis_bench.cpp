// The analysis at practice scale: 500 remittance files of 100 claims each
// with the 837s that submitted those claims. Times registering the files
// (reading them into the resident store, as the page does once per drop),
// the first analysis of a scope (matching and building the lines included),
// a re-analysis of the same scope after a settings change, the JSON texts,
// and a re-analysis with its head JSON (what one settings change costs the
// page's core before the text crosses).
//
// The corpus is generated in memory (seed 1) unless QUORVIAL_BENCH_DIR names
// a folder of *.835 and *.837 files (e.g. written by quorvial-corpus);
// QUORVIAL_BENCH_FILES and QUORVIAL_BENCH_CLAIMS change the generated size.
// Peak memory is the process's, so run these cases on their own:
//   core_bench --benchmark_filter=Analysis
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "bench/generator/corpus.hpp"
#include "bench/peak_rss.hpp"
#include "core/engine/analysis.hpp"
#include "core/queries/engine_state.hpp"
#include "core/readers/json.hpp"
#include "core/storage/resident.hpp"

namespace {

namespace readers = quorvial::readers;
namespace engine = quorvial::engine;
namespace storage = quorvial::storage;
namespace queries = quorvial::queries;

struct NamedText {
  std::string name;
  std::string text;
};

struct Corpus {
  std::vector<NamedText> remits;
  std::vector<NamedText> claims;
  std::size_t bytes = 0;
};

int envInt(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : fallback;
}

std::string readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

const Corpus& corpus() {
  static const Corpus c = [] {
    Corpus out;
    if (const char* dir = std::getenv("QUORVIAL_BENCH_DIR")) {
      std::vector<std::filesystem::path> paths;
      for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file()) paths.push_back(entry.path());
      std::sort(paths.begin(), paths.end());
      for (const auto& path : paths) {
        const auto ext = path.extension().string();
        if (ext == ".835") out.remits.push_back({path.filename().string(), readWhole(path)});
        if (ext == ".837") out.claims.push_back({path.filename().string(), readWhole(path)});
      }
    } else {
      quorvial::bench::Rng rng(1);
      quorvial::bench::CorpusOptions options;
      options.claimsPerFile = envInt("QUORVIAL_BENCH_CLAIMS", 100);
      const int files = envInt("QUORVIAL_BENCH_FILES", 500);
      for (int f = 0; f < files; ++f) {
        auto set = quorvial::bench::generateSet(rng, f, options);
        const std::string number = std::to_string(f + 1);
        out.remits.push_back({"remit-" + number + ".835", std::move(set.remit)});
        out.claims.push_back({"claims-" + number + ".837", std::move(set.claims)});
      }
    }
    for (const auto& f : out.remits) out.bytes += f.text.size();
    for (const auto& f : out.claims) out.bytes += f.text.size();
    return out;
  }();
  return c;
}

struct Registered {
  storage::ResidentStore store;
  std::vector<int> remits;
  std::vector<int> subs;
};

// Every file read and registered, handles in file order.
std::unique_ptr<Registered> registerCorpus(const Corpus& c) {
  auto out = std::make_unique<Registered>();
  long long counter = 0;
  for (const auto& f : c.remits) {
    readers::Parse835Options options{"r" + std::to_string(++counter),
                                     static_cast<std::int64_t>(f.text.size())};
    out->remits.push_back(out->store.addRemit(readers::parse835(f.text, f.name, options)));
  }
  for (const auto& f : c.claims)
    out->subs.push_back(out->store.addSubmission(
        readers::parse837(f.text, f.name, {"s" + std::to_string(++counter)})));
  return out;
}

// The registered corpus and one scope of all of it (no TIN: everything in).
struct Prepared {
  std::unique_ptr<Registered> files;
  int scope = 0;
};

Prepared& prepared() {
  static Prepared p = [] {
    Prepared out;
    out.files = registerCorpus(corpus());
    out.scope = out.files->store.makeScope(out.files->remits, out.files->subs, "", {});
    return out;
  }();
  return p;
}

engine::AnalysisOptions options() {
  engine::AnalysisOptions o;
  o.today = "2026-12-16";
  return o;
}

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

// A new scope each time: nothing of an earlier analysis is reused.
void BM_AnalysisFirst(benchmark::State& state) {
  Prepared& p = prepared();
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

// The same scope again with changed settings.
void BM_AnalysisAnalyze(benchmark::State& state) {
  Prepared& p = prepared();
  long long minSamples = 3;
  const engine::AnalysisResult* result = nullptr;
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

// The engine as the page drives it: every file read once into its state,
// one analysis of all of it, then the pages the views ask for.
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

BENCHMARK(BM_AnalysisRegister)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AnalysisFirst)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AnalysisAnalyze)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AnalysisJson)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AnalysisAnalyzeToJson)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EngineIngest)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EngineReanalyze)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EngineQueuePage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EngineClaimsPage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(1.0);
