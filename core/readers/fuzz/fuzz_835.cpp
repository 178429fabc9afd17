// Feeds arbitrary bytes to the 835 reader. Besides crashes and sanitizer
// reports it checks what the rest of the program relies on: every segment
// position a record names exists, extents are ordered, ids nest, and the
// JSON text is always valid JSON (also for bytes that are not UTF-8).
// fuzz-seeds: core/readers/tests/fixtures/835
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/readers/json.hpp"
#include "core/readers/remit.hpp"

namespace {

using namespace quorvial::readers;

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

void checkIssues(const std::vector<Issue>& issues, std::size_t segments) {
  for (const Issue& issue : issues)
    if (issue.segmentIndex)
      require(*issue.segmentIndex >= 0 && static_cast<std::size_t>(*issue.segmentIndex) < segments,
              "issue segment index in range");
}

void checkRange(int start, int end, int low, int high, const char* what) {
  require(low <= start && start <= end && end <= high, what);
}

void check(const RemitFile& file) {
  const std::size_t n = file.segments.size();
  require(!file.payments.empty(), "at least one payment");
  checkIssues(file.issues, n);
  for (const Payment& p : file.payments) {
    checkRange(p.segmentStart, p.segmentEnd, 0, static_cast<int>(n) - 1, "payment extent");
    require(file.segments.idAt(p.segmentStart) == "ST", "payment starts at its ST");
    require(p.id.rfind(file.id + ":t", 0) == 0, "payment id");
    checkIssues(p.issues, n);
    for (const RemitClaim& c : p.claims) {
      checkRange(c.segmentStart, c.segmentEnd, p.segmentStart, p.segmentEnd, "claim extent");
      require(file.segments.idAt(c.segmentStart) == "CLP", "claim starts at its CLP");
      require(std::string_view(c.id).starts_with(p.id + ":c"), "claim id");
      require(c.balanced == (c.balanceDiff == 0), "claim balance flag");
      for (const ServiceLine& l : c.serviceLines) {
        checkRange(l.segmentStart, l.segmentEnd, c.segmentStart, c.segmentEnd, "line extent");
        require(file.segments.idAt(l.segmentStart) == "SVC", "line starts at its SVC");
        require(std::string_view(l.id).starts_with(std::string(c.id) + ":l"), "line id");
        require(l.modifiers.size() <= 4 && l.originalModifiers.size() <= 4, "at most 4 modifiers");
        require(l.balanced == (l.balanceDiff == 0), "line balance flag");
      }
    }
    for (const PlbRecord& plb : p.plbs)
      checkRange(plb.segmentIndex, plb.segmentIndex, p.segmentStart, p.segmentEnd, "PLB position");
    require(p.totals.balanced == (p.totals.diff == 0), "payment balance flag");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    RemitFile file =
        parse835(text, "fuzz.835", Parse835Options{"r1", static_cast<std::int64_t>(size)});
    check(file);
    nlohmann::json parsed = nlohmann::json::parse(remitFileJson(file), nullptr, false);
    require(!parsed.is_discarded(), "the JSON text is valid JSON");
  } catch (const X12FatalError&) {
    // Refusing a file is a valid answer.
  }
  return 0;
}
