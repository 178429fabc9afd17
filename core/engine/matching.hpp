#pragma once
// Ties remitted claims and lines to submitted ones, and submitted claims to
// their 277CA claim statuses and 999 batch responses.
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/readers/ack.hpp"
#include "core/readers/remit.hpp"
#include "core/readers/submission.hpp"

namespace quorvial::engine {

// The submitted line a remitted line pairs with, or null. `used` holds the
// positions of the submitted claim's lines already paired for the same
// remitted claim; the one found is added to it.
const readers::SubmittedLine* matchSubmittedLine(const readers::SubmittedClaim& claim,
                                                 const readers::ServiceLine& line,
                                                 std::set<std::size_t>& used);

struct AckMatch {
  const readers::ClaimAck* claim = nullptr;
  const readers::BatchAck* batch = nullptr;
  std::string firstAcceptedDate;

  // A claim without either has no acknowledgement entry.
  bool any() const { return claim != nullptr || batch != nullptr; }
};

// One match per submitted claim, in their order (none at all without
// acknowledgement files). The pointers point into `acks`.
std::vector<AckMatch> matchAcknowledgements(
    const std::vector<const readers::SubmittedClaim*>& claims,
    const std::vector<const readers::AckFile*>& acks);

std::string ackCode(const AckMatch& match);
std::string ackSentence(const AckMatch& match);

}  // namespace quorvial::engine
