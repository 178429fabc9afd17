// Feeds arbitrary bytes to the 277CA and 999 reader. Besides crashes and
// sanitizer reports it checks what matching relies on: ids follow the order
// of taking, each claim acknowledgement points at its HL, levels agree with
// categories, and the JSON text is always valid JSON (also for bytes that
// are not UTF-8).
// fuzz-seeds: core/readers/tests/fixtures/ack
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/fuzz/fuzz_check.hpp"
#include "core/readers/ack.hpp"
#include "core/readers/json.hpp"

namespace {

using namespace quorvial::readers;

using quorvial::fuzz::require;
using quorvial::fuzz::segmentIs;

// Takes the segments split from the same text, since claims and issues refer to them by index.
void check(const AckFile& file, const SegmentList& segments) {
  require(file.kind == "277CA" || file.kind == "999", "kind");
  // Claim acknowledgements are allowed for a 277CA only; a 999 may carry just batches.
  require(file.kind == "277CA" || file.claims.empty(), "a 999 has no claim acknowledgements");
  for (std::size_t k = 0; k < file.claims.size(); ++k) {
    const ClaimAck& claim = file.claims[k];
    require(claim.id == file.id + ":k" + std::to_string(k), "claim ids in order");
    require(!claim.pcn.empty(), "claims without TRN02 are dropped");
    // The level is recomputed from the category, so this tests that the two agree, not which level
    // a category ought to have.
    require(claim.level == ackLevel(claim.category), "level follows the category");
    require(segmentIs(segments, claim.segmentIndex, "HL"), "a claim points at its HL");
  }
  // Starts below 0 so that a first batch "b0" passes. Unlike claim ids, batch numbers may skip: b0
  // then b2 is fine, b2 then b2 aborts.
  int previous = -1;
  const std::string prefix = file.id + ":b";
  for (const BatchAck& batch : file.batches) {
    // Must run before the substr below, which throws when the id is shorter than the prefix.
    require(batch.id.compare(0, prefix.size(), prefix) == 0, "batch id prefix");
    int number = std::stoi(batch.id.substr(prefix.size()));
    require(number > previous, "batch ids rise");
    previous = number;
    // Batches of a 999 are held only to the id checks above.
    if (file.kind == "277CA") {
      require(batch.errors.size() == 1, "one text per 277CA batch");
      require(!batch.result.empty(), "a 277CA batch has its category");
      require(batch.rejected == (ackLevel(batch.result) == "rejected"), "rejected by level");
      // Once one claim was read, each batch must be a rejected one; without claims, either result
      // is allowed.
      require(file.claims.empty() || batch.rejected, "with claims only rejected batches");
    }
  }
  bool empty = false;
  for (const Issue& issue : file.issues) {
    if (issue.code == "ACK_EMPTY") {
      empty = true;
      // ACK_EMPTY concerns the whole file, so it skips the segment index demanded below.
      continue;
    }
    require(issue.segmentIndex.has_value(), "a segment issue names its segment");
    const int at = *issue.segmentIndex;
    // The last branch aborts on a code not listed, so a code added to the reader must be added
    // here with the segment it names.
    if (issue.code == "ACK_NO_TRN")
      require(segmentIs(segments, at, "HL"), "ACK_NO_TRN names an HL");
    else if (issue.code == "TRUNCATED")
      require(segmentIs(segments, at, "ST"), "TRUNCATED names an ST");
    else if (issue.code == "MISSING_IEA")
      require(segmentIs(segments, at, "ISA"), "MISSING_IEA names the next ISA");
    else if (issue.code == "BAD_DATE")
      require(segmentIs(segments, at, "STC") || segmentIs(segments, at, "DTP") ||
                  segmentIs(segments, at, "GS"),
              "BAD_DATE names an STC, DTP or GS");
    else
      require(false, "only the reader's issue codes");
  }
  // Both lists must be empty for ACK_EMPTY: one batch and no claims must come without it.
  require(empty == (file.claims.empty() && file.batches.empty()), "ACK_EMPTY when nothing read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    AckFile file = parseAck(text, "fuzz.ack", {"a1"});
    // Splits the text a second time to get the list that the reader's indexes are checked against.
    check(file, splitSegments(text).segments);
    std::string json = ackFileJson(file);
    require(nlohmann::json::accept(json), "JSON text is valid");
  } catch (const X12FatalError&) {
  }
  return 0;
}
