// The claims list's rows: every remitted claim of the scope, in file,
// payment and claim order, with the distinct outcomes of its analysed lines.
#include <algorithm>
#include <unordered_map>

#include "core/queries/indexes.hpp"
#include "core/text/unicode.hpp"

namespace quorvial::queries {

ClaimsIndex::ClaimsIndex(const storage::WorkspaceScope& scope, const engine::AnalysisResult& result,
                         storage::Redactor& redactor)
    : redactor_(redactor) {
  // Each claim's classes in the order they first occur among the lines.
  std::unordered_map<std::string_view, std::vector<engine::LineClass>> outcomes;
  for (const engine::AnalysedLine& line : result.lines) {
    auto& list = outcomes[line.claimId];
    if (std::find(list.begin(), list.end(), line.cls) == list.end()) list.push_back(line.cls);
  }
  for (const storage::ScopedRemit& entry : scope.remits) {
    for (std::size_t p : entry.payments) {
      const readers::Payment& payment = entry.file->payments[p];
      for (const readers::RemitClaim& claim : payment.claims) {
        Row row;
        row.payment = &payment;
        row.claim = &claim;
        auto found = outcomes.find(claim.id);
        if (found != outcomes.end()) row.outcomes = std::move(found->second);
        rows_.push_back(std::move(row));
      }
    }
  }
}

const std::vector<std::string>& ClaimsIndex::searchLines() const {
  if (!searchBuilt_) {
    search_.reserve(rows_.size());
    for (const Row& r : rows_) {
      const readers::RemitClaim& claim = *r.claim;
      std::string line = redactor_.token(storage::TokenKind::pcn, claim.pcn) + " " +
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

nlohmann::json outcomeKeys(const std::vector<engine::LineClass>& outcomes) {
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
    if (!anyOutcome &&
        (!outcome || std::find(r.outcomes.begin(), r.outcomes.end(), *outcome) == r.outcomes.end()))
      continue;
    if (search && !containsLowered((*search)[i], needle)) continue;
    if (total >= offset && total - offset < limit) {
      const readers::RemitClaim& c = *r.claim;
      nlohmann::json procedures = nlohmann::json::array();
      for (const auto& line : c.serviceLines) procedures.push_back(line.procedure);
      rows.push_back({{"position", total + 1},
                      {"claimId", c.id},
                      {"paymentId", r.payment->id},
                      {"pcn", redactor_.token(storage::TokenKind::pcn, c.pcn)},
                      {"patient", redactor_.displayName(c.patient.last, c.patient.first)},
                      {"payer", r.payment->payer.name},
                      {"status", c.status},
                      {"procedures", std::move(procedures)},
                      {"charge", c.charge},
                      {"paid", c.paid},
                      {"patientResponsibility", c.patientResponsibility},
                      {"balanced", c.balanced},
                      {"balanceDiff", c.balanceDiff},
                      {"outcomes", outcomeKeys(r.outcomes)}});
    }
    ++total;
  }
  return {{"total", total}, {"offset", offset}, {"rows", std::move(rows)}};
}

}  // namespace quorvial::queries
