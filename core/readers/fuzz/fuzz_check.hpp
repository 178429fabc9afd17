#pragma once
// What the fuzz harnesses share: a broken invariant aborts, so libFuzzer
// keeps the input that broke it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/readers/x12.hpp"

namespace quorvial::fuzz {

inline void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// True when `index` is the position of a segment with the id `id`.
inline bool segmentIs(const readers::SegmentList& segments, long index, const char* id) {
  return index >= 0 && static_cast<std::size_t>(index) < segments.size() &&
         segments[static_cast<std::size_t>(index)].id == id;
}

}  // namespace quorvial::fuzz
