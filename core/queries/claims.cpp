// The claims list's rows: every remitted claim of the scope, in file,
// payment and claim order, with the distinct outcomes of its analysed lines.
#include <algorithm>
#include <unordered_map>

#include "core/queries/indexes.hpp"
#include "core/text/unicode.hpp"

namespace quorvial::queries {

ClaimsIndex::ClaimsIndex(const privacy::WorkspaceScope& scope, const engine::AnalysisResult& result,
                         privacy::Redactor& redactor)
    : redactor_(redactor) {
  for (const privacy::ScopedRemit& entry : scope.remits) {
    for (std::size_t p : entry.payments) {
      const readers::Payment& payment = entry.file->payments[p];
      for (const readers::RemitClaim& claim : payment.claims)
        rows_.push_back({&payment, &claim, {}});
    }
  }
  refresh(result);
}

void ClaimsIndex::refresh(const engine::AnalysisResult& result) {
  // The analysis lists each claim's lines (one for a claim without service
  // lines) claim by claim in the scope's order, so one pass gives every row
  // its own lines' classes, even where two files' claims share an id.
  std::size_t at = 0;
  bool inOrder = true;
  for (Row& row : rows_) {
    row.outcomes = {};
    const std::size_t lines = std::max<std::size_t>(1, row.claim->serviceLines.size());
    for (std::size_t k = 0; k < lines && inOrder; ++k, ++at)
      inOrder = at < result.lines.size() &&
                (result.lines[at].claim == row.claim || result.lines[at].claimId == row.claim->id);
    if (!inOrder) break;
    for (std::size_t k = at - lines; k < at; ++k) row.outcomes.add(result.lines[k].cls);
  }
  if (inOrder && at == result.lines.size()) return;
  // Lines in another order: each claim gets the classes of the lines with
  // its id, in the order they first occur.
  std::unordered_map<std::string_view, Outcomes> byClaim;
  for (const engine::AnalysedLine& line : result.lines) byClaim[line.claimId].add(line.cls);
  for (Row& row : rows_) {
    auto found = byClaim.find(row.claim->id);
    row.outcomes = found == byClaim.end() ? Outcomes{} : found->second;
  }
}

const std::vector<std::string>& ClaimsIndex::searchLines() const {
  if (!searchBuilt_) {
    search_.reserve(rows_.size());
    for (const Row& r : rows_) {
      const readers::RemitClaim& claim = *r.claim;
      std::string line = redactor_.token(privacy::TokenKind::pcn, claim.pcn) + " " +
                         redactor_.displayName(claim.patient.last, claim.patient.first) + " " +
                         r.payment->payer.name + " ";
      for (std::size_t i = 0; i < claim.serviceLines.size(); ++i) {
        if (i > 0) line += ' ';
        line += claim.serviceLines[i].procedure;
      }
      search_.push_back(text::toLower(line));
    }
    searchBuilt_ = true;
  }
  return search_;
}

namespace {

nlohmann::json outcomeKeys(const ClaimsIndex::Outcomes& outcomes) {
  nlohmann::json keys = nlohmann::json::array();
  for (engine::LineClass cls : outcomes) keys.push_back(engine::keyOf(cls));
  return keys;
}

}  // namespace

nlohmann::json ClaimsIndex::page(const ClaimsFilter& filter, std::size_t offset,
                                 std::size_t limit) const {
  const std::string needle = text::toLower(filter.search);
  const std::vector<std::string>* search = needle.empty() ? nullptr : &searchLines();
  // "all", or a class: an outcome the engine does not know lists nothing.
  const bool anyOutcome = filter.outcome == "all";
  const std::optional<engine::LineClass> outcome = engine::lineClassFromKey(filter.outcome);
  nlohmann::json rows = nlohmann::json::array();
  std::size_t total = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& r = rows_[i];
    if (!anyOutcome && (!outcome || !r.outcomes.has(*outcome))) continue;
    if (search && !containsLowered((*search)[i], needle)) continue;
    if (total >= offset && total - offset < limit) {
      const readers::RemitClaim& c = *r.claim;
      nlohmann::json procedures = nlohmann::json::array();
      for (const auto& line : c.serviceLines) procedures.push_back(line.procedure);
      rows.push_back({{"position", total + 1},
                      {"claimId", c.id},
                      {"paymentId", r.payment->id},
                      {"pcn", redactor_.token(privacy::TokenKind::pcn, c.pcn)},
                      {"patient", redactor_.displayName(c.patient.last, c.patient.first)},
                      {"payer", r.payment->payer.name},
                      {"status", c.status},
                      {"procedures", std::move(procedures)},
                      {"charge", c.charge},
                      {"paid", c.paid},
                      {"patientResponsibility", c.patientResponsibility},
                      {"balanced", c.balanced()},
                      {"balanceDiff", c.balanceDiff},
                      {"outcomes", outcomeKeys(r.outcomes)}});
    }
    ++total;
  }
  return {{"total", total}, {"offset", offset}, {"rows", std::move(rows)}};
}

}  // namespace quorvial::queries
