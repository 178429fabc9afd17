/*
 * Declares the tables that the case mapping searches by binary search, so the maps must stay
 * sorted by `from` and the ranges by `first`.
 */
#pragma once
// Tables behind toUpper/toLower; generated, see tools/gen-case-tables.mjs.
#include <cstddef>
#include <cstdint>

namespace quorvial::text::tables {

struct CaseMapping {
  std::uint32_t from;
  // Index into the matching pool, where `length` code points stand in a row.
  std::uint32_t poolOffset;
  std::uint8_t length;
};
struct CodeRange {
  std::uint32_t first;
  std::uint32_t last;
};

extern const std::uint32_t upperPool[];
extern const CaseMapping upperMap[];
extern const std::size_t upperCount;
extern const std::uint32_t lowerPool[];
extern const CaseMapping lowerMap[];
extern const std::size_t lowerCount;
extern const CodeRange cased[];
extern const std::size_t casedCount;
extern const CodeRange caseIgnorable[];
extern const std::size_t caseIgnorableCount;

}  // namespace quorvial::text::tables
