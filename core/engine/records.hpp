#pragma once
// The analysis records that other parts of the program share: the work item,
// the label tables in their fixed order, the patient key and rounding.
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/categories.hpp"
#include "core/engine/text_ref.hpp"
#include "core/money/money.hpp"

namespace quorvial::engine {

using money::Cents;

// Rounds to the nearest integer with halves upwards, as the page's
// Math.round does. Exact: floor(x + 0.5) would round 0.49999999999999994 up.
inline double roundHalfUp(double x) {
  double f = std::floor(x);
  return (x - f >= 0.5) ? f + 1 : f;
}

// A table as an ordered list of {key, label} objects (objects keyed by name
// would lose the order once they cross to the page).
template <std::size_t N>
nlohmann::json labelTableJson(const Label (&table)[N]) {
  nlohmann::json list = nlohmann::json::array();
  for (const Label& entry : table) list.push_back({{"key", entry.key}, {"label", entry.label}});
  return list;
}

// One entry of the recovery queue. Its payer, PCN, patient, service date and
// ids are views of the records it was made from (which outlive the analysis),
// or texts of its own where it has no record behind it (read back from the
// page): an analysis makes them with no copy.
struct WorkItem {
  std::string id;
  ItemType type = ItemType::denial;
  TextRef payer;
  TextRef pcn;
  TextRef patientKey;
  std::string procedure;
  TextRef serviceDate;
  Cents billed = 0;
  Cents paid = 0;
  std::optional<Cents> allowed;
  std::optional<Cents> expected;
  Cents recoverable = 0;
  double appealability = 0;
  std::string deadline;
  std::optional<int> daysLeft;
  bool expired = false;
  double urgency = 0;
  double score = 0;
  std::vector<std::string> codes;
  std::string reason;
  std::optional<TextRef> claimId;
  std::optional<TextRef> lineId;
  std::optional<TextRef> paymentId;
  std::optional<TextRef> submittedId;
  // Most items share one of a few labels: a text of its own, shared by them.
  TextRef ruleLabel;
  EvidenceTier evidenceTier = EvidenceTier::era_code;
};

void to_json(nlohmann::json& j, const WorkItem& item);
// Reads a work item as the page sends it back; a field of the wrong type
// keeps its default instead of throwing, except the item type, which decides
// the item's key and advice: one outside the nine is refused.
WorkItem workItemFromJson(const nlohmann::json& j);

// The trimmed, upper-cased last name, "|", and the upper-cased first
// character of the trimmed first name (nothing when it is blank).
std::string patientKey(std::string_view last, std::string_view first);
// The same after what `out` holds.
void appendPatientKey(std::string& out, std::string_view last, std::string_view first);

// The three label tables (and the work statuses) as one JSON object.
nlohmann::json labelsJson();

}  // namespace quorvial::engine
