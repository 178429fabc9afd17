/*
 * Builds the benchmarks' shared input in three steps: raw file texts, the same files parsed into a
 * store, and one scope over the store's handles. The first and last steps each keep their result
 * in a function-local static, so the first caller pays for the work and later callers get the same
 * object. prepared() calls corpus() itself, so callers need no set order.
 */
#include "bench/practice_corpus.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench/generator/corpus.hpp"

namespace quorvial::bench {
namespace {

// Unset and empty both give the fallback. Text with no leading number reads as 0, so
// QUORVIAL_BENCH_FILES=abc generates no files.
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

}  // namespace

const Corpus& corpus() {
  static const Corpus c = [] {
    Corpus out;
    if (const char* dir = std::getenv("QUORVIAL_BENCH_DIR")) {
      std::vector<std::filesystem::path> paths;
      for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file()) paths.push_back(entry.path());
      // A directory is listed in no promised order; sorting keeps the ids and handles given out
      // later the same from run to run.
      std::sort(paths.begin(), paths.end());
      for (const auto& path : paths) {
        const auto ext = path.extension().string();
        if (ext == ".835") out.remits.push_back({path.filename().string(), readWhole(path)});
        if (ext == ".837") out.claims.push_back({path.filename().string(), readWhole(path)});
      }
    } else {
      Rng rng(1);
      CorpusOptions options;
      options.claimsPerFile = envInt("QUORVIAL_BENCH_CLAIMS", 100);
      const int files = envInt("QUORVIAL_BENCH_FILES", 500);
      for (int f = 0; f < files; ++f) {
        auto set = generateSet(rng, f, options);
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

std::unique_ptr<Registered> registerCorpus(const Corpus& c) {
  auto out = std::make_unique<Registered>();
  long long counter = 0;
  for (const auto& f : c.remits) {
    // The counter runs on into the claims loop below: two remittances and two claim files become
    // r1, r2, s3 and s4.
    readers::Parse835Options options{"r" + std::to_string(++counter),
                                     static_cast<std::int64_t>(f.text.size())};
    out->remits.push_back(out->store.addRemit(readers::parse835(f.text, f.name, options)));
  }
  for (const auto& f : c.claims)
    out->subs.push_back(out->store.addSubmission(
        readers::parse837(f.text, f.name, {"s" + std::to_string(++counter)})));
  return out;
}

// The scope number belongs to the store beside it, and callers share one mutable object, so a
// change made by one benchmark is seen by the next.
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

}  // namespace quorvial::bench
