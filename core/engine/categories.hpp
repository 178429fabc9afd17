#pragma once
// The engine's closed sets: evidence tiers, work-item types, line classes and
// how a remitted claim matched. Inside the engine they are enums; their key
// texts (and labels) live in one table each, in the order every filter,
// legend and count lists them, and are used only where a record is written
// for the page or read back from it.
#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace quorvial::engine {

struct Label {
  const char* key;
  const char* label;
};

enum class EvidenceTier { contract, mpfs, statistical, era_code };

inline constexpr Label evidenceTierLabels[] = {
    {"contract", "Contract fee schedule"},
    {"mpfs", "Medicare MPFS CY 2026"},
    {"statistical", "Historical ERA baseline"},
    {"era_code", "ERA adjustment / code"},
};

enum class ItemType {
  denial,
  partial_denial,
  underpayment,
  downcode,
  co45_zero,
  ghost_ar,
  front_end_reject,
  plb,
  cob_followup,
};

inline constexpr Label itemTypeLabels[] = {
    {"denial", "Denial"},
    {"partial_denial", "Partial denial"},
    {"underpayment", "Suspected underpayment"},
    {"downcode", "Suspected downcode"},
    {"co45_zero", "CO-45 zero-pay"},
    {"ghost_ar", "No 835 seen (follow-up)"},
    {"front_end_reject", "Rejected before adjudication (277CA/999)"},
    {"plb", "PLB takeback"},
    {"cob_followup", "Secondary / COB"},
};

enum class LineClass {
  reversal,
  cob,
  downcode,
  co45_zero,
  denial,
  partial_denial,
  underpayment,
  paid,
};

inline constexpr Label lineClassLabels[] = {
    {"reversal", "Reversal"},
    {"cob", "Forwarded / COB"},
    {"downcode", "Suspected downcode"},
    {"co45_zero", "CO-45 zero-pay"},
    {"denial", "Denied"},
    {"partial_denial", "Partially denied"},
    {"underpayment", "Suspected underpayment"},
    {"paid", "Paid"},
};

enum class MatchStatus {
  exact_pcn,
  exact_icn,
  low_confidence_patient_dos,
  multiple_candidates,
  unmatched,
};

inline constexpr const char* matchStatusKeys[] = {
    "exact_pcn", "exact_icn", "low_confidence_patient_dos", "multiple_candidates", "unmatched",
};

// Each table holds one row per enumerator, in the enumerators' order.
static_assert(std::size(evidenceTierLabels) ==
              static_cast<std::size_t>(EvidenceTier::era_code) + 1);
static_assert(std::size(itemTypeLabels) == static_cast<std::size_t>(ItemType::cob_followup) + 1);
static_assert(std::size(lineClassLabels) == static_cast<std::size_t>(LineClass::paid) + 1);
static_assert(std::size(matchStatusKeys) == static_cast<std::size_t>(MatchStatus::unmatched) + 1);

inline std::string_view keyOf(EvidenceTier v) {
  return evidenceTierLabels[static_cast<std::size_t>(v)].key;
}
inline std::string_view keyOf(ItemType v) {
  return itemTypeLabels[static_cast<std::size_t>(v)].key;
}
inline std::string_view keyOf(LineClass v) {
  return lineClassLabels[static_cast<std::size_t>(v)].key;
}
inline std::string_view keyOf(MatchStatus v) {
  return matchStatusKeys[static_cast<std::size_t>(v)];
}

inline std::string_view labelOf(EvidenceTier v) {
  return evidenceTierLabels[static_cast<std::size_t>(v)].label;
}
inline std::string_view labelOf(ItemType v) {
  return itemTypeLabels[static_cast<std::size_t>(v)].label;
}
inline std::string_view labelOf(LineClass v) {
  return lineClassLabels[static_cast<std::size_t>(v)].label;
}

namespace detail {
template <typename Enum, std::size_t N>
std::optional<Enum> fromKey(const Label (&table)[N], std::string_view key) {
  for (std::size_t i = 0; i < N; ++i)
    if (key == table[i].key) return static_cast<Enum>(i);
  return std::nullopt;
}
}  // namespace detail

// The value a key names, or none for a key outside the set.
inline std::optional<EvidenceTier> evidenceTierFromKey(std::string_view key) {
  return detail::fromKey<EvidenceTier>(evidenceTierLabels, key);
}
inline std::optional<ItemType> itemTypeFromKey(std::string_view key) {
  return detail::fromKey<ItemType>(itemTypeLabels, key);
}
inline std::optional<LineClass> lineClassFromKey(std::string_view key) {
  return detail::fromKey<LineClass>(lineClassLabels, key);
}

// A category written into JSON is its key text, never its number.
void to_json(nlohmann::json& j, EvidenceTier v);
void to_json(nlohmann::json& j, ItemType v);
void to_json(nlohmann::json& j, LineClass v);
void to_json(nlohmann::json& j, MatchStatus v);

}  // namespace quorvial::engine
