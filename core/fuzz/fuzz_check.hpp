#pragma once
// What the fuzz harnesses share: a broken invariant aborts, so libFuzzer
// keeps the input that broke it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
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

// A calendar date as YYYY-MM-DD, or with `threeDigitYears` also YYY-MM-DD
// (a claims export's year of three digits is kept as written).
inline bool isIsoDate(std::string_view s, bool threeDigitYears = false) {
  const std::size_t y = threeDigitYears && s.size() == 9 ? 3 : 4;
  if (s.size() != y + 6 || s[y] != '-' || s[y + 3] != '-') return false;
  int parts[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, y + 1, y + 4}, lengths[3] = {y, 2, 2};
  for (int p = 0; p < 3; ++p)
    for (std::size_t i = starts[p]; i < starts[p] + lengths[p]; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      parts[p] = parts[p] * 10 + (s[i] - '0');
    }
  return readers::isCalendarDate(parts[0], parts[1], parts[2]);
}

}  // namespace quorvial::fuzz
