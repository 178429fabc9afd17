/*
 * Turns work items and the engine's enums into JSON, reads work items back, and builds the patient
 * key. Writer and reader of a work item form a pair: a field renamed in one and not in the other
 * silently falls back to its default on the way back. Enums travel as their text keys, which the
 * reader looks up again.
 */
#include "core/engine/records.hpp"

#include <stdexcept>

#include "core/engine/json_read.hpp"
#include "core/engine/workspace.hpp"
#include "core/text/unicode.hpp"

namespace quorvial::engine {

namespace {

// Both branches are spelled as json because the conditional needs one common type. The key stays
// in the object with a null value when nothing is known.
template <typename T>
nlohmann::json orNull(const std::optional<T>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace

void to_json(nlohmann::json& j, const WorkItem& item) {
  j = nlohmann::json{{"id", item.id},
                     {"type", keyOf(item.type)},
                     {"payer", item.payer},
                     {"pcn", item.pcn},
                     {"patientKey", item.patientKey},
                     {"procedure", item.procedure},
                     {"serviceDate", item.serviceDate},
                     {"billed", item.billed},
                     {"paid", item.paid},
                     {"allowed", orNull(item.allowed)},
                     {"expected", orNull(item.expected)},
                     {"recoverable", item.recoverable},
                     {"appealability", item.appealability},
                     {"deadline", item.deadline},
                     {"daysLeft", orNull(item.daysLeft)},
                     {"expired", item.expired},
                     {"urgency", item.urgency},
                     {"score", item.score},
                     {"codes", item.codes},
                     {"reason", item.reason}};
  // The four record ids are left out when absent, unlike `allowed`, `expected` and `daysLeft`,
  // which are written as null.
  if (item.claimId) j["claimId"] = *item.claimId;
  if (item.lineId) j["lineId"] = *item.lineId;
  if (item.paymentId) j["paymentId"] = *item.paymentId;
  if (item.submittedId) j["submittedId"] = *item.submittedId;
  j["ruleLabel"] = item.ruleLabel;
  j["evidenceTier"] = keyOf(item.evidenceTier);
}

// The type is checked before anything else is read, so an unknown one throws std::invalid_argument
// and no half-filled item gets out.
WorkItem workItemFromJson(const nlohmann::json& j) {
  WorkItem item;
  auto type = itemTypeFromKey(textField(j, "type"));
  if (!type) throw std::invalid_argument("The work item's type is not one of the nine item types.");
  item.type = *type;
  item.id = textField(j, "id");
  item.payer = textField(j, "payer");
  item.pcn = textField(j, "pcn");
  item.patientKey = textField(j, "patientKey");
  item.procedure = textField(j, "procedure");
  item.serviceDate = textField(j, "serviceDate");
  // Missing amounts become 0 here, while `allowed` and `expected` below stay empty, which keeps
  // "not known" apart from zero dollars.
  item.billed = integerField(j, "billed").value_or(0);
  item.paid = integerField(j, "paid").value_or(0);
  item.allowed = integerField(j, "allowed");
  item.expected = integerField(j, "expected");
  item.recoverable = integerField(j, "recoverable").value_or(0);
  item.appealability = numberField(j, "appealability").value_or(0);
  item.deadline = textField(j, "deadline");
  if (auto days = integerField(j, "daysLeft")) item.daysLeft = static_cast<int>(*days);
  item.expired = boolField(j, "expired").value_or(false);
  item.urgency = numberField(j, "urgency").value_or(0);
  item.score = numberField(j, "score").value_or(0);
  item.codes = textListField(j, "codes");
  item.reason = textField(j, "reason");
  item.claimId = optionalTextField(j, "claimId");
  item.lineId = optionalTextField(j, "lineId");
  item.paymentId = optionalTextField(j, "paymentId");
  item.submittedId = optionalTextField(j, "submittedId");
  item.ruleLabel = textField(j, "ruleLabel");
  // An unknown tier is not refused as an unknown type is; it becomes `era_code`, the default of
  // WorkItem.
  item.evidenceTier =
      evidenceTierFromKey(textField(j, "evidenceTier")).value_or(EvidenceTier::era_code);
  return item;
}

// Without these overloads the JSON library would write an enum as its number, and reordering the
// enumerators would change the meaning of the output.
void to_json(nlohmann::json& j, EvidenceTier v) {
  j = std::string(keyOf(v));
}
void to_json(nlohmann::json& j, ItemType v) {
  j = std::string(keyOf(v));
}
void to_json(nlohmann::json& j, LineClass v) {
  j = std::string(keyOf(v));
}
void to_json(nlohmann::json& j, MatchStatus v) {
  j = std::string(keyOf(v));
}

namespace {

// Whether trimming can leave `s` as it is, told from its ends: white space
// is an ASCII byte up to the blank or a sequence that starts above ASCII.
bool plainEnd(char c) {
  const auto b = static_cast<unsigned char>(c);
  // 'S' (0x53) passes. A tab (0x09), a blank and any byte from 0x80 up do not, and those names go
  // to the full trim, which can tell a letter from white space.
  return b > 0x20 && b < 0x80;
}

}  // namespace

// " Smith " and "jane" give "SMITH|J". The bar is written even when both names are empty, so the
// two parts stay apart. Trimming is skipped when both ends of the last name are plain.
void appendPatientKey(std::string& out, std::string_view last, std::string_view first) {
  if (last.empty() || !plainEnd(last.front()) || !plainEnd(last.back())) last = text::trim(last);
  text::appendUpper(out, last);
  out += '|';
  if (!first.empty() && plainEnd(first.front())) {
    // Only the first character counts, so the end of the name needs no trimming, and ASCII letters
    // are raised by arithmetic: 'j' becomes 'J', while a digit stays as it is.
    const char c = first.front();
    out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return;
  }
  std::string_view given = text::trim(first);
  if (!given.empty()) {
    // The first character is a whole code point, never a cut UTF-8 sequence.
    std::size_t pos = 0;
    // Moves `pos` past the first code point. For a name starting with a two-byte "é" it ends at 2,
    // and those two bytes are upper-cased together.
    text::decodeAt(given, pos);
    text::appendUpper(out, given.substr(0, pos));
  }
}

std::string patientKey(std::string_view last, std::string_view first) {
  std::string key;
  appendPatientKey(key, last, first);
  return key;
}

nlohmann::json labelsJson() {
  return nlohmann::json{{"evidenceTierLabels", labelTableJson(evidenceTierLabels)},
                        {"itemTypeLabels", labelTableJson(itemTypeLabels)},
                        {"lineClassLabels", labelTableJson(lineClassLabels)},
                        {"workStatusLabels", labelTableJson(workStatusLabels)}};
}

}  // namespace quorvial::engine
