#pragma once
// The claim adjustment reason codes (CARC) a remittance's CAS segments cite,
// with what each one asks the biller to do. Static data: built once on first
// use, never changed afterwards.
#include <cstddef>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvial::codes {

// One of the four CAQH CORE business scenarios.
struct CoreScenario {
  std::string id;  // "S1" to "S4"
  std::string label;
  std::string summary;
};

// What a code asks the biller to do. The key texts (and the labels and
// guidance below) are in `categoryLabels` order.
enum class CarcCategory { patient, contractual, rebill, appeal, cob, eligibility, info };

inline constexpr const char* carcCategoryKeys[] = {
    "patient", "contractual", "rebill", "appeal", "cob", "eligibility", "info",
};
static_assert(std::size(carcCategoryKeys) == static_cast<std::size_t>(CarcCategory::info) + 1);

inline std::string_view keyOf(CarcCategory category) {
  return carcCategoryKeys[static_cast<std::size_t>(category)];
}

template <typename Json>
void to_json(Json& j, CarcCategory category) {
  j = std::string(keyOf(category));
}

struct CarcEntry {
  std::string code;  // as X12 writes it: "45", "A1", "B13", "P32"
  std::string title;
  CarcCategory category = CarcCategory::contractual;
  std::vector<std::string> groups;          // at least one group code, "CO" by default
  std::optional<std::string> action;        // when absent, the category's guidance stands in
  std::optional<std::string> coreScenario;  // a CoreScenario id
};

// A fixed, ordered set of texts looked up by key; an unknown key yields
// nothing so that each caller can fall back to a text of its own.
struct KeyedText {
  std::string key;
  std::string text;
};
class KeyedTexts {
 public:
  explicit KeyedTexts(std::vector<KeyedText> items) : items_(std::move(items)) {}
  const std::string* find(std::string_view key) const;
  const std::vector<KeyedText>& items() const { return items_; }

 private:
  std::vector<KeyedText> items_;
};

// Every code in the order the code library shows them (369 entries).
const std::vector<CarcEntry>& carcTable();
// The entry whose code equals `code` upper-cased, or null. No trimming and no
// padding: "a1" finds A1, but " 45", "045" and "CO-45" find nothing.
const CarcEntry* carcLookup(std::string_view code);

const std::vector<CoreScenario>& coreScenarios();
const CoreScenario* coreScenario(std::string_view id);

// Action category key to short label, and to the standard next-step sentence.
const KeyedTexts& categoryLabels();
const KeyedTexts& categoryGuidance();
const std::string& categoryLabel(CarcCategory category);
const std::string& categoryGuidance(CarcCategory category);
// CAS group code (CO, PR, OA, PI, CR) to its meaning.
const KeyedTexts& groupCodeTexts();

template <typename Json>
void to_json(Json& j, const CarcEntry& e) {
  j = Json::object();
  j["code"] = e.code;
  j["title"] = e.title;
  j["category"] = std::string(keyOf(e.category));
  j["groups"] = e.groups;
  if (e.action) j["action"] = *e.action;
  if (e.coreScenario) j["coreScenario"] = *e.coreScenario;
}

template <typename Json>
void to_json(Json& j, const CoreScenario& s) {
  j = Json::object();
  j["id"] = s.id;
  j["label"] = s.label;
  j["summary"] = s.summary;
}

// As an object keyed in the table's own order (the page shows them so).
template <typename Json>
void to_json(Json& j, const KeyedTexts& texts) {
  j = Json::object();
  for (const auto& item : texts.items()) j[item.key] = item.text;
}

}  // namespace quorvial::codes
