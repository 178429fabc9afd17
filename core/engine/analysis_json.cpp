#include <nlohmann/json.hpp>

#include "core/engine/analysis.hpp"
#include "core/engine/json_read.hpp"

namespace quorvial::engine {

void to_json(nlohmann::json& j, const AnalysedLine& l) {
  j = nlohmann::json{{"id", l.id},
                     {"paymentId", l.paymentId},
                     {"claimId", l.claimId},
                     {"payer", l.payer},
                     {"pcn", l.pcn},
                     {"claimStatus", l.claimStatus},
                     {"patientKey", l.patientKey},
                     {"procedure", l.procedure},
                     {"modifiers", l.modifiers},
                     {"originalProcedure", l.originalProcedure},
                     {"serviceDate", l.serviceDate},
                     {"charge", l.charge},
                     {"paid", l.paid},
                     {"allowed", l.allowed},
                     {"allowedSource", l.allowedSource},
                     {"patientResp", l.patientResp},
                     {"adjustments", l.adjustments},
                     {"remarks", l.remarks},
                     {"cls", l.cls},
                     {"reason", l.reason},
                     {"submittedProcedure", l.submittedProcedure}};
}

void to_json(nlohmann::json& j, const Baseline& b) {
  j = nlohmann::json{{"key", b.key},       {"payer", b.payer},   {"procedure", b.procedure},
                     {"modifiers", b.modifiers}, {"n", b.n},     {"median", b.median},
                     {"baseline", b.baseline},   {"method", b.method}};
  j["mode"] = b.mode ? nlohmann::json(*b.mode) : nlohmann::json(nullptr);
}

void to_json(nlohmann::json& j, const PayerRow& r) {
  j = nlohmann::json{{"payer", r.payer},       {"payments", r.payments}, {"claims", r.claims},
                     {"billed", r.billed},     {"paid", r.paid},         {"plb", r.plb},
                     {"deposits", r.deposits}, {"patientResp", r.patientResp},
                     {"co45", r.co45},         {"recoverable", r.recoverable}};
}

void to_json(nlohmann::json& j, const SystemicPattern& p) {
  j = nlohmann::json{{"id", p.id},
                     {"payer", p.payer},
                     {"code", p.code},
                     {"carcTitle", p.carcTitle},
                     {"dimension", p.dimension},
                     {"dimensionValue", p.dimensionValue},
                     {"count", p.count},
                     {"totalImpact", p.totalImpact},
                     {"claimIds", p.claimIds},
                     {"filterQuery", p.filterQuery},
                     {"hint", p.hint}};
  if (p.rarc) j["rarc"] = *p.rarc;
}

void to_json(nlohmann::json& j, const PromptPayCandidate& c) {
  j = nlohmann::json{{"claimId", c.claimId},         {"paymentId", c.paymentId},
                     {"payer", c.payer},             {"pcn", c.pcn},
                     {"receivedDate", c.receivedDate}, {"paymentDate", c.paymentDate},
                     {"daysElapsed", c.daysElapsed}, {"paid", c.paid}};
}

void to_json(nlohmann::json& j, const ClaimMatch& m) {
  j = nlohmann::json{{"status", m.status}, {"submittedIds", m.submittedIds}};
  if (m.note) j["note"] = *m.note;
}

void to_json(nlohmann::json& j, const MatchSummary& m) {
  j = nlohmann::json{{"exact", m.exact},
                     {"lowConfidence", m.lowConfidence},
                     {"multipleCandidates", m.multipleCandidates},
                     {"unmatchedRemits", m.unmatchedRemits},
                     {"duplicateRemitPayments", m.duplicateRemitPayments},
                     {"mpfsSkippedNon2026", m.mpfsSkippedNon2026}};
}

void to_json(nlohmann::json& j, const AnalysisSummary& s) {
  nlohmann::json byClass = nlohmann::json::object();
  for (const auto& [cls, count] : s.byClass) byClass[cls] = count;
  j = nlohmann::json{{"files", s.files},
                     {"payments", s.payments},
                     {"claims", s.claims},
                     {"serviceLines", s.serviceLines},
                     {"billed", s.billed},
                     {"paid", s.paid},
                     {"plb", s.plb},
                     {"deposits", s.deposits},
                     {"patientResp", s.patientResp},
                     {"co45", s.co45},
                     {"recoverable", s.recoverable},
                     {"expiredAmount", s.expiredAmount},
                     {"suspectedUnderpaid", s.suspectedUnderpaid},
                     {"ghostCount", s.ghostCount},
                     {"ghostAmount", s.ghostAmount},
                     {"frontEndRejects", s.frontEndRejects},
                     {"acksLoaded", s.acksLoaded},
                     {"unbalancedPayments", s.unbalancedPayments},
                     {"issues", s.issues},
                     {"byClass", byClass}};
}

void to_json(nlohmann::json& j, const AnalysisResult& r) {
  nlohmann::json matches = nlohmann::json::object();
  for (const auto& [id, m] : r.claimMatches) matches[id] = m;
  j = nlohmann::json{{"lines", r.lines},
                     {"baselines", r.baselines},
                     {"items", r.items},
                     {"payers", r.payers},
                     {"systemicPatterns", r.systemicPatterns},
                     {"promptPayCandidates", r.promptPayCandidates},
                     {"matchedSubmissions", r.matchedSubmissions},
                     {"unmatchedRemitClaims", r.unmatchedRemitClaims},
                     {"claimMatches", matches},
                     {"matchSummary", r.matchSummary},
                     {"summary", r.summary}};
}

AnalysisOptions analysisOptionsFromJson(const nlohmann::json& j) {
  AnalysisOptions o;
  o.today = textField(j, "today");
  if (auto v = integerField(j, "ghostDays")) o.ghostDays = *v;
  if (auto v = integerField(j, "minSamples")) o.minSamples = *v;
  if (auto v = integerField(j, "lookbackDays")) o.lookbackDays = *v;
  // Deadline rules cross as the workspace's custom rules; the built-in ones
  // always follow them, so the list can never be empty.
  std::vector<CustomPayerRule> custom;
  if (const nlohmann::json* rules = fieldOf(j, "rules"); rules != nullptr && rules->is_array())
    custom = overlaySettings(DetectionSettings{}, nlohmann::json{{"rules", *rules}}).rules;
  o.rules = buildPayerRules(custom);
  if (const nlohmann::json* fees = fieldOf(j, "feeSchedule"); fees != nullptr && fees->is_array())
    for (const auto& entry : *fees)
      if (auto rate = feeRateFromJson(entry)) o.feeSchedule.push_back(*rate);
  if (const nlohmann::json* mpfs = fieldOf(j, "mpfs"); mpfs != nullptr && mpfs->is_object())
    o.mpfs = overlayMpfs(mpfsDefaults(), *mpfs);
  return o;
}

}  // namespace quorvial::engine
