/*
 * Writes the detection, price schedule and fee settings as JSON and reads stored ones back
 * leniently. The overlay functions start from a base and replace just the fields that can be read,
 * so partial stored settings still give a complete result. Fee rates are stricter: a row without
 * its essentials is dropped, and `appendFeeRates` keeps the ids of added rows distinct.
 */
#include "core/engine/settings.hpp"

#include <unordered_set>

#include "core/engine/json_read.hpp"

namespace quorvial::engine {

void to_json(nlohmann::json& j, const FeeRate& rate) {
  j = nlohmann::json{
      {"id", rate.id}, {"payerPattern", rate.payerPattern}, {"procedure", rate.procedure}};
  // Modifier and note are left out when unset, which `feeRateFromJson` reads back as unset.
  if (rate.modifier) j["modifier"] = *rate.modifier;
  j["allowedCents"] = rate.allowedCents;
  if (rate.note) j["note"] = *rate.note;
}

void to_json(nlohmann::json& j, const MpfsSettings& mpfs) {
  j = nlohmann::json{{"enabled", mpfs.enabled},
                     {"qpp", mpfs.qpp},
                     {"localityLabel", mpfs.localityLabel},
                     {"workGpci", mpfs.workGpci},
                     {"peGpci", mpfs.peGpci},
                     {"mpGpci", mpfs.mpGpci},
                     {"nonFacility", mpfs.nonFacility}};
}

void to_json(nlohmann::json& j, const CustomPayerRule& rule) {
  j = nlohmann::json{{"pattern", rule.pattern},
                     {"appealDays", rule.appealDays},
                     {"timelyFilingDays", rule.timelyFilingDays}};
}

// The rules list is converted element by element through the CustomPayerRule overload above.
void to_json(nlohmann::json& j, const DetectionSettings& settings) {
  j = nlohmann::json{{"ghostDays", settings.ghostDays},
                     {"minSamples", settings.minSamples},
                     {"lookbackDays", settings.lookbackDays},
                     {"rules", settings.rules}};
}

// `base` is a copy, so the caller's settings stay as they were. Anything but an object returns it
// unchanged.
MpfsSettings overlayMpfs(MpfsSettings base, const nlohmann::json& stored) {
  if (!stored.is_object()) return base;
  base.enabled = boolField(stored, "enabled").value_or(base.enabled);
  base.qpp = boolField(stored, "qpp").value_or(base.qpp);
  base.localityLabel = textField(stored, "localityLabel", base.localityLabel);
  base.workGpci = numberField(stored, "workGpci").value_or(base.workGpci);
  base.peGpci = numberField(stored, "peGpci").value_or(base.peGpci);
  base.mpGpci = numberField(stored, "mpGpci").value_or(base.mpGpci);
  base.nonFacility = boolField(stored, "nonFacility").value_or(base.nonFacility);
  return base;
}

DetectionSettings overlaySettings(DetectionSettings base, const nlohmann::json& stored) {
  if (!stored.is_object()) return base;
  base.ghostDays = integerField(stored, "ghostDays").value_or(base.ghostDays);
  base.minSamples = integerField(stored, "minSamples").value_or(base.minSamples);
  base.lookbackDays = integerField(stored, "lookbackDays").value_or(base.lookbackDays);
  // Rules are replaced as a whole, not merged: a stored empty list removes the base rules, while a
  // missing or non-array field keeps them.
  const nlohmann::json* rules = fieldOf(stored, "rules");
  if (rules != nullptr && rules->is_array()) {
    base.rules.clear();
    for (const auto& entry : *rules) {
      // A rule is usable only with its pattern and both day counts.
      auto pattern = optionalTextField(entry, "pattern");
      auto appeal = integerField(entry, "appealDays");
      auto filing = integerField(entry, "timelyFilingDays");
      // Tests presence, not value, so a stored count of 0 is kept. An incomplete entry is skipped
      // and the rest still load.
      if (pattern && appeal && filing) base.rules.push_back({*pattern, *appeal, *filing});
    }
  }
  return base;
}

// Needs a procedure and a positive amount; the rest has defaults. Procedure "99213" with 9500
// cents alone becomes a rate for any payer ("*").
std::optional<FeeRate> feeRateFromJson(const nlohmann::json& stored) {
  auto procedure = optionalTextField(stored, "procedure");
  auto allowed = integerField(stored, "allowedCents");
  // A contract rate of nothing would make every line of the code look
  // fairly paid; the add form and the CSV import refuse one too.
  if (!procedure || !allowed || *allowed <= 0) return std::nullopt;
  FeeRate rate;
  // Several rows without an id all get this one; `appendFeeRates` tells them apart when they are
  // added through it.
  rate.id = textField(stored, "id", "fs-restored");
  rate.payerPattern = textField(stored, "payerPattern", "*");
  rate.procedure = *procedure;
  rate.modifier = optionalTextField(stored, "modifier");
  rate.allowedCents = *allowed;
  rate.note = optionalTextField(stored, "note");
  return rate;
}

// With "a" and "a-2" present, an added "a" becomes "a-3". Rows already in `existing` keep their
// ids. The two arguments must be different vectors, since push_back may move the elements being
// looped over.
void appendFeeRates(std::vector<FeeRate>& existing, const std::vector<FeeRate>& added) {
  std::unordered_set<std::string> used;
  for (const FeeRate& rate : existing) used.insert(rate.id);
  for (FeeRate rate : added) {
    if (used.count(rate.id) != 0) {
      std::string base = rate.id;
      // Counts from 2, as the plain id is the first. Candidates are built from the original id, so
      // suffixes do not pile up.
      for (int n = 2;; ++n) {
        std::string candidate = base + "-" + std::to_string(n);
        if (used.count(candidate) == 0) {
          rate.id = candidate;
          break;
        }
      }
    }
    // Must come before the move, which may leave `rate.id` empty; it also lets later added rows
    // see this id as taken.
    used.insert(rate.id);
    existing.push_back(std::move(rate));
  }
}

}  // namespace quorvial::engine
