#pragma once
// Ties remitted claims and lines to submitted ones, and submitted claims to
// their 277CA claim statuses and 999 batch responses.
#include <cstdint>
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
// The same with the used positions as bits, for a claim of at most 64 lines
// (as every claim SubmittedLineMatcher does not index).
const readers::SubmittedLine* matchSubmittedLine(const readers::SubmittedClaim& claim,
                                                 const readers::ServiceLine& line,
                                                 std::uint64_t& used);

// matchSubmittedLine for every line of the remitted claims paired with one
// submitted claim, with the same answers: a claim of many lines on both
// sides is paired through an index of its lines instead of a scan of them
// per remitted line, which grew with the square of the lines.
class SubmittedLineMatcher {
 public:
  // Claims of fewer lines are scanned: an index would cost more than it saves.
  static constexpr std::size_t kIndexedFrom = 32;
  static_assert(kIndexedFrom <= 64, "the claims scanned keep their used lines in 64 bits");
  static bool indexed(const readers::SubmittedClaim& claim) {
    return claim.lines.size() >= kIndexedFrom;
  }

  explicit SubmittedLineMatcher(const readers::SubmittedClaim& claim);
  // Starts the lines of another remitted claim: every submitted line is free again.
  void reset();
  const readers::SubmittedLine* match(const readers::ServiceLine& line);

 private:
  // The free lines of one key, in line order: all of them, and by date of
  // service (lines without one under "").
  struct Group {
    std::set<std::size_t> all;
    std::unordered_map<std::string, std::set<std::size_t>> byDate;
  };
  using Groups = std::unordered_map<std::string, Group>;
  std::size_t first(const Groups& groups, const std::string& key, const std::string& date) const;
  // Puts the line among the free ones, or takes it out.
  void mark(std::size_t i, bool isFree);

  const readers::SubmittedClaim& claim_;
  std::unordered_map<std::string, std::set<std::size_t>> byControl_;
  Groups byCodeAndModifiers_, byCode_, byCharge_;
  std::vector<std::string> codeAndModifiersKey_;
  std::vector<std::size_t> used_;
};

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
