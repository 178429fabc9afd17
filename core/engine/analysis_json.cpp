/*
 * Turns analysis results into JSON and reads the analysis options from it. Results can be written
 * in two ways: the to_json overloads build a tree, while the put functions append text straight to
 * a string for the long lists. resultJson joins the two, walking a tree of the small parts and
 * writing the long lists where that tree holds nulls. Both ways must give the same text, so a
 * change to the fields of a line or a claim match has to be made in both.
 */
#include <cstdint>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/engine/analysis.hpp"
#include "core/engine/json_read.hpp"
#include "core/readers/json_writer.hpp"

namespace quorvial::engine {

// Set to an array first, so a line without adjustments gives [] and not null.
void to_json(nlohmann::json& j, const LineAdjustments& list) {
  j = nlohmann::json::array();
  for (const readers::Adjustment& a : list) j.push_back(a);
}

// The pointer to the remitted claim is not written. The keys must stay the same as those in
// putLine.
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
                     {"cls", keyOf(l.cls)},
                     {"reason", l.reason},
                     {"submittedProcedure", l.submittedProcedure}};
}

void to_json(nlohmann::json& j, const Baseline& b) {
  j = nlohmann::json{
      {"key", b.key}, {"payer", b.payer},   {"procedure", b.procedure}, {"modifiers", b.modifiers},
      {"n", b.n},     {"median", b.median}, {"baseline", b.baseline},   {"method", b.method}};
  // The key is always present, with null when there is no mode.
  j["mode"] = b.mode ? nlohmann::json(*b.mode) : nlohmann::json(nullptr);
}

void to_json(nlohmann::json& j, const PayerRow& r) {
  j = nlohmann::json{{"payer", r.payer},       {"payments", r.payments},
                     {"claims", r.claims},     {"billed", r.billed},
                     {"paid", r.paid},         {"plb", r.plb},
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
  // Unlike a baseline's mode, a missing remark code leaves the key out altogether.
  if (p.rarc) j["rarc"] = *p.rarc;
}

void to_json(nlohmann::json& j, const PromptPayCandidate& c) {
  j = nlohmann::json{{"claimId", c.claimId},
                     {"paymentId", c.paymentId},
                     {"payer", c.payer},
                     {"pcn", c.pcn},
                     {"receivedDate", c.receivedDate},
                     {"paymentDate", c.paymentDate},
                     {"daysElapsed", c.daysElapsed},
                     {"paid", c.paid}};
}

void to_json(nlohmann::json& j, const ClaimMatch& m) {
  // The ids are copied to a vector whether the match holds a single id or a shared list, so one id
  // still gives an array.
  j = nlohmann::json{
      {"status", keyOf(m.status)},
      {"submittedIds", std::vector<std::string>(m.submittedIds.begin(), m.submittedIds.end())}};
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
  // The array is indexed by class and has one slot per label, so the same index serves both.
  // Classes with no lines are written as 0.
  for (std::size_t k = 0; k < s.byClass.size(); ++k) byClass[lineClassLabels[k].key] = s.byClass[k];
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

namespace {

// Every part but the lines and the items, which are left null.
nlohmann::json withoutLists(const AnalysisResult& r) {
  // The nulls, claimMatches among them, hold the places of the long lists. resultJson finds the
  // lists by walking these keys, so a key dropped here would vanish from the text as well.
  return nlohmann::json{{"lines", nullptr},
                        {"baselines", r.baselines},
                        {"items", nullptr},
                        {"payers", r.payers},
                        {"systemicPatterns", r.systemicPatterns},
                        {"promptPayCandidates", r.promptPayCandidates},
                        {"matchedSubmissions", r.matchedSubmissions},
                        {"unmatchedRemitClaims", r.unmatchedRemitClaims},
                        {"claimMatches", nullptr},
                        {"matchSummary", r.matchSummary},
                        {"summary", r.summary}};
}

}  // namespace

void to_json(nlohmann::json& j, const AnalysisResult& r) {
  // The three nulls are then replaced by the real lists.
  j = withoutLists(r);
  j["lines"] = r.lines;
  j["items"] = r.items;
  nlohmann::json matches = nlohmann::json::object();
  // Assignment by key means that a repeated claim id keeps its last match, which putMatches
  // copies.
  for (const auto& [id, m] : r.claimMatches) matches[std::string(id.str())] = m;
  j["claimMatches"] = std::move(matches);
}

namespace {

// The text of the two big lists written directly: a tree of a practice's
// lines and items costs most of an analysis's time and several times its
// memory. Keys go in the tree's (sorted) order and numbers as it writes
// them, so the text is the same as the tree's dump.
using readers::jsonout::Obj;
using readers::jsonout::putList;
using readers::jsonout::putText;
using readers::jsonout::putTexts;

using readers::jsonout::putDouble;

// Always writes a value, as the caller has already written the key.
void putOptionalInt(std::string& o, const std::optional<int>& v) {
  if (v)
    readers::jsonout::putInt(o, *v);
  else
    o += "null";
}

// The quantity is left out when empty; the other four keys are always there.
void putSortedAdjustment(std::string& o, const readers::Adjustment& a) {
  Obj j(o);
  j.integer("amount", a.amount);
  j.text("carc", a.carc());
  j.text("group", a.group());
  if (!a.quantity().empty()) j.text("quantity", a.quantity());
  j.integer("segmentIndex", a.segmentIndex);
}

// The order of the calls is the order of the keys in the text, so a new field goes in at its
// sorted place and not at the end. For example "payer" comes before "paymentId", since they first
// differ at e and m.
void putLine(std::string& o, const AnalysedLine& l) {
  Obj j(o);
  putList(j.key("adjustments"), l.adjustments, putSortedAdjustment);
  j.integer("allowed", l.allowed);
  j.text("allowedSource", l.allowedSource);
  j.integer("charge", l.charge);
  j.text("claimId", l.claimId);
  j.text("claimStatus", l.claimStatus);
  j.text("cls", keyOf(l.cls));
  j.text("id", l.id);
  putTexts(j.key("modifiers"), l.modifiers);
  j.text("originalProcedure", l.originalProcedure);
  j.integer("paid", l.paid);
  j.text("patientKey", l.patientKey);
  j.integer("patientResp", l.patientResp);
  j.text("payer", l.payer);
  j.text("paymentId", l.paymentId);
  j.text("pcn", l.pcn);
  j.text("procedure", l.procedure);
  j.text("reason", l.reason);
  putTexts(j.key("remarks"), l.remarks);
  j.text("serviceDate", l.serviceDate);
  j.text("submittedProcedure", l.submittedProcedure);
}

// The text of the last number written in one field, kept for the next item:
// an item's weights take few values, mostly the same as the item before.
class LastDouble {
 public:
  // Appends the kept text when the number is the same as last time, and otherwise formats it anew
  // and keeps that.
  void put(std::string& o, double v) {
    std::uint64_t bits;
    // Copying the bytes is the defined way to read a double's bits. Bits are compared and not
    // values because 0.0 equals -0.0 although their signs differ, and a NaN does not equal even
    // itself.
    std::memcpy(&bits, &v, sizeof bits);
    // The empty test covers the first call: bits_ starts at 0, which is also the pattern of 0.0,
    // so a first value of 0.0 would otherwise match and append nothing.
    if (text_.empty() || bits != bits_) {
      text_.clear();
      putDouble(text_, v);
      bits_ = bits;
    }
    o += text_;
  }

 private:
  std::uint64_t bits_ = 0;
  std::string text_;
};

// One memory per field. With a single shared one, the three numbers of an item would keep pushing
// each other out.
struct ItemNumbers {
  LastDouble appealability, score, urgency;
};

// Optional fields come in two kinds. The key for daysLeft is written even without a value, which
// then reads null, while claimId, lineId, paymentId and submittedId leave their key out. `numbers`
// must be the same object for all items of a list to save any formatting.
void putItem(std::string& o, const WorkItem& item, ItemNumbers& numbers) {
  Obj j(o);
  readers::jsonout::putOptionalCents(j.key("allowed"), item.allowed);
  numbers.appealability.put(j.key("appealability"), item.appealability);
  j.integer("billed", item.billed);
  if (item.claimId) j.text("claimId", *item.claimId);
  putTexts(j.key("codes"), item.codes);
  putOptionalInt(j.key("daysLeft"), item.daysLeft);
  j.text("deadline", item.deadline);
  j.text("evidenceTier", keyOf(item.evidenceTier));
  readers::jsonout::putOptionalCents(j.key("expected"), item.expected);
  j.boolean("expired", item.expired);
  j.text("id", item.id);
  if (item.lineId) j.text("lineId", *item.lineId);
  j.integer("paid", item.paid);
  j.text("patientKey", item.patientKey);
  j.text("payer", item.payer);
  if (item.paymentId) j.text("paymentId", *item.paymentId);
  j.text("pcn", item.pcn);
  j.text("procedure", item.procedure);
  j.text("reason", item.reason);
  j.integer("recoverable", item.recoverable);
  j.text("ruleLabel", item.ruleLabel);
  numbers.score.put(j.key("score"), item.score);
  j.text("serviceDate", item.serviceDate);
  if (item.submittedId) j.text("submittedId", *item.submittedId);
  j.text("type", keyOf(item.type));
  numbers.urgency.put(j.key("urgency"), item.urgency);
}

// By claim id in byte order, a repeated id keeping its last match, as the
// tree's object does.
void putMatches(std::string& o, const std::vector<std::pair<TextRef, ClaimMatch>>& matches) {
  // The map sorts by bytes and holds only views and pointers into `matches`, so no id or match is
  // copied.
  std::map<std::string_view, const ClaimMatch*> byId;
  // A later match replaces an earlier one with the same id: ids A, B, A give A with the third
  // match, then B.
  for (const auto& [id, m] : matches) byId[id] = &m;
  o += '{';
  for (auto it = byId.begin(); it != byId.end(); ++it) {
    if (it != byId.begin()) o += ',';
    putText(o, it->first);  // ids can hold anything the file did
    o += ':';
    // Declared inside the loop body so that each match's object is finished before the next comma
    // or the final brace is added.
    Obj match(o);
    if (it->second->note) match.text("note", *it->second->note);
    match.text("status", keyOf(it->second->status));
    putList(match.key("submittedIds"), it->second->submittedIds,
            [](std::string& out, const std::string& id) { putText(out, id); });
  }
  o += '}';
}

// The result's keys in order; the head leaves out the lines and the claim
// matches, which the page reads only when a view needs them.
std::string resultJson(const AnalysisResult& r, bool whole) {
  // The small parts go through the tree; the lists take their places.
  const nlohmann::json rest = withoutLists(r);
  std::string o;
  // A rough guess to avoid regrowing the string, not a limit. With 1,000 lines and 100 items the
  // whole result reserves 774,096 bytes and the head 74,096.
  o.reserve((whole ? r.lines.size() * 700 : 0) + r.items.size() * 700 + 4096);
  {
    // The inner block ends the top object before the string is returned.
    Obj top(o);
    // The tree keeps its keys sorted, so walking it gives the key order of the text without a list
    // of names here.
    for (const auto& [key, value] : rest.items()) {
      // Skipped before the key is written, so the head has no such key at all, not a null one.
      if (!whole && (key == "lines" || key == "claimMatches")) continue;
      std::string& out = top.key(key);
      if (key == "lines")
        putList(out, r.lines, putLine);
      else if (key == "items")
        putList(out, r.items,
                [numbers = ItemNumbers()](std::string& o, const WorkItem& item) mutable {
                  // The number memory belongs to the lambda, which is mutable because each item
                  // may change it. It starts empty for each result written, so nothing is shared
                  // between calls.
                  putItem(o, item, numbers);
                });
      else if (key == "claimMatches")
        putMatches(out, r.claimMatches);
      else
        out += readers::dumpJson(value);
    }
  }
  return o;
}

}  // namespace

std::string analysisResultJson(const AnalysisResult& r) {
  return resultJson(r, true);
}

std::string analysisHeadJson(const AnalysisResult& r) {
  return resultJson(r, false);
}

std::string analysedLinesJson(const AnalysisResult& r) {
  std::string o;
  // The same guess per line as in resultJson, plus the two brackets.
  o.reserve(r.lines.size() * 700 + 2);
  putList(o, r.lines, putLine);
  return o;
}

std::string claimMatchesJson(const AnalysisResult& r) {
  std::string o;
  // Counts repeated ids too, though putMatches writes each id once.
  o.reserve(r.claimMatches.size() * 64 + 2);
  putMatches(o, r.claimMatches);
  return o;
}

// Starts from the defaults and replaces only what the JSON supplies. The acknowledgement list
// stays empty for the caller to fill.
AnalysisOptions analysisOptionsFromJson(const nlohmann::json& j) {
  AnalysisOptions o;
  o.today = textField(j, "today");
  if (auto v = integerField(j, "ghostDays")) o.ghostDays = *v;
  if (auto v = integerField(j, "minSamples")) o.minSamples = *v;
  if (auto v = integerField(j, "lookbackDays")) o.lookbackDays = *v;
  // Deadline rules cross as the workspace's custom rules; the built-in ones
  // always follow them, so the list can never be empty.
  std::vector<CustomPayerRule> custom;
  // The list is wrapped in a settings object so that overlaySettings can read it, and only the
  // rules are taken from the outcome. A missing list, or one that is not an array, leaves `custom`
  // empty and so only the built-in rules.
  if (const nlohmann::json* rules = fieldOf(j, "rules"); rules != nullptr && rules->is_array())
    custom = overlaySettings(DetectionSettings{}, nlohmann::json{{"rules", *rules}}).rules;
  o.rules = buildPayerRules(custom);
  // An entry that gives no rate is skipped without stopping the rest, and the others keep their
  // order.
  if (const nlohmann::json* fees = fieldOf(j, "feeSchedule"); fees != nullptr && fees->is_array())
    for (const auto& entry : *fees)
      if (auto rate = feeRateFromJson(entry)) o.feeSchedule.push_back(*rate);
  // Stays unset unless an object is sent. An empty object does set it, starting from the defaults.
  if (const nlohmann::json* mpfs = fieldOf(j, "mpfs"); mpfs != nullptr && mpfs->is_object())
    o.mpfs = overlayMpfs(mpfsDefaults(), *mpfs);
  return o;
}

}  // namespace quorvial::engine
