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

// "YYYY-MM-DD" naming a day on the calendar.
inline bool isIsoDate(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  int parts[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
  for (int p = 0; p < 3; ++p)
    for (std::size_t i = starts[p]; i < starts[p] + lengths[p]; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      parts[p] = parts[p] * 10 + (s[i] - '0');
    }
  return readers::isCalendarDate(parts[0], parts[1], parts[2]);
}

}  // namespace quorvial::fuzz
