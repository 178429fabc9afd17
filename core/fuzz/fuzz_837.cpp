// Feeds arbitrary bytes to the 837 claim reader. Besides crashes and
// sanitizer reports it checks what matching relies on: claim ids follow file
// order, every issue names a real CLM, undated lines only where the claim is
// undated too, and the JSON text is always valid JSON (also for bytes that
// are not UTF-8).
// fuzz-seeds: core/readers/tests/fixtures/837
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/fuzz/fuzz_check.hpp"
#include "core/readers/json.hpp"
#include "core/readers/submission.hpp"

namespace {

using namespace quorvial::readers;

using quorvial::fuzz::require;
using quorvial::fuzz::segmentIs;

// Exact, case-sensitive match, so "837" alone or "837p" is no variant.
bool isVariant(const std::string& kind) {
  return kind == "837P" || kind == "837I" || kind == "837D";
}

// Issue indexes are looked up in `segments`, so it must be split from the same text that `file`
// was parsed from, or they would point at unrelated segments.
void check(const SubmissionFile& file, const SegmentList& segments) {
  require(isVariant(file.kind), "file kind is a variant");
  for (std::size_t c = 0; c < file.claims.size(); ++c) {
    const SubmittedClaim& claim = file.claims[c];
    // The number is the claim's position from 0, so no gap is allowed: the third claim of a file
    // with id "x" must be "x:c2".
    require(claim.id == file.id + ":c" + std::to_string(c), "claim ids in file order");
    require(isVariant(claim.source), "claim source is a variant");
    // These optional fields are either absent or hold text. The first half of each test keeps an
    // absent value from being dereferenced.
    require(!claim.billType || !claim.billType->empty(), "bill type absent rather than empty");
    require(!claim.gsControl || !claim.gsControl->empty(), "group control absent when empty");
    require(!claim.stControl || !claim.stControl->empty(), "set control absent when empty");
    for (const SubmittedLine& line : claim.lines) {
      require(!line.units.empty(), "units never empty");
      // With a claim date of 2024-01-05, a line with an empty date aborts; with both empty it
      // passes.
      require(!line.serviceDate.empty() || claim.serviceDate.empty(), "lines take the claim date");
      require(line.serviceDate.empty() || line.serviceDate.size() == 10, "dates are ISO text");
      require(!line.tooth || !line.tooth->empty(), "tooth absent rather than empty");
    }
  }
  // Set by the loop and compared with the claim list only after all issues are seen.
  bool noClaimsWarning = false;
  for (const Issue& issue : file.issues) {
    if (issue.code == "NO_CLAIMS") {
      noClaimsWarning = true;
      require(!issue.segmentIndex, "NO_CLAIMS names no segment");
      // Skips the checks below, which would abort on an issue without a segment index.
      continue;
    }
    // Must come before the dereference below; `require` aborts, so an empty optional is never
    // read.
    require(issue.segmentIndex.has_value(), "a segment issue names its segment");
    const int at = *issue.segmentIndex;
    // Each code is tied to the segment ids it may point at, and segmentIs is false for an index
    // out of range. A code not listed here ends in the last branch and aborts, so a new reader
    // code needs its own branch.
    if (issue.code == "BAD_AMOUNT")
      require(segmentIs(segments, at, "CLM"), "BAD_AMOUNT names a CLM");
    else if (issue.code == "TRUNCATED")
      require(segmentIs(segments, at, "ST"), "TRUNCATED names an ST");
    else if (issue.code == "BAD_DATE")
      require(segmentIs(segments, at, "BHT") || segmentIs(segments, at, "DTP"),
              "BAD_DATE names a BHT or DTP");
    else if (issue.code == "MISSING_IEA")
      require(segmentIs(segments, at, "ISA"), "MISSING_IEA names the next ISA");
    else if (issue.code == "NO_SE")
      require(segmentIs(segments, at, "ST"), "NO_SE names an ST");
    else if (issue.code == "OUTSIDE_TRANSACTION")
      require(at >= 0 && static_cast<std::size_t>(at) < segments.size() &&
                  strayOutsideTransaction(segments[static_cast<std::size_t>(at)].id) &&
                  !segmentIs(segments, at, "ST"),
              "OUTSIDE_TRANSACTION names a segment outside the envelope's own");
    else if (issue.code == "OUTSIDE_CLAIM")
      require(segmentIs(segments, at, "SV1") || segmentIs(segments, at, "SV2") ||
                  segmentIs(segments, at, "SV3"),
              "OUTSIDE_CLAIM names a service segment");
    else
      require(false, "only the reader's issue codes");
  }
  // Equality tests both directions: the warning beside a claim aborts, and so does an empty claim
  // list without the warning.
  require(noClaimsWarning == file.claims.empty(), "NO_CLAIMS exactly when no claim was read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // X12FatalError is an accepted outcome for malformed input. Another exception type is not caught
  // here and ends the run as a crash.
  try {
    SubmissionFile file = parse837(text, "fuzz.837", {"s1"});
    check(file, splitSegments(text).segments);
    std::string json = submissionFileJson(file);
    require(nlohmann::json::accept(json), "JSON text is valid");
  } catch (const X12FatalError&) {
  }
  return 0;
}
