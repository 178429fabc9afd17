#pragma once
// The practice-scale corpus the benchmarks share: 500 remittance files of
// 100 claims each with the 837s that submitted those claims, read and
// registered once, and one scope of all of it.
//
// The corpus is generated in memory (seed 1) unless QUORVIAL_BENCH_DIR names
// a folder of *.835 and *.837 files (e.g. written by quorvial-corpus);
// QUORVIAL_BENCH_FILES and QUORVIAL_BENCH_CLAIMS change the generated size.
#include <memory>
#include <string>
#include <vector>

#include "core/engine/analysis.hpp"
#include "core/resident/resident.hpp"

namespace quorvial::bench {

struct NamedText {
  std::string name;
  std::string text;
};

struct Corpus {
  std::vector<NamedText> remits;
  std::vector<NamedText> claims;
  std::size_t bytes = 0;
};

const Corpus& corpus();

struct Registered {
  resident::ResidentStore store;
  std::vector<int> remits;
  std::vector<int> subs;
};

// Every file read and registered, handles in file order.
std::unique_ptr<Registered> registerCorpus(const Corpus& c);

// The registered corpus and one scope of all of it (no TIN: everything in).
struct Prepared {
  std::unique_ptr<Registered> files;
  int scope = 0;
};

Prepared& prepared();

// The analysis settings of every benchmark: the defaults on 2026-12-16.
engine::AnalysisOptions options();

}  // namespace quorvial::bench
