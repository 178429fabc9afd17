#pragma once
// Reading stored or page-sent JSON without trusting its shape: a field is
// taken only when it has the expected type, so a damaged or foreign record
// falls back to defaults instead of throwing (an exception in the page's
// module would abort it).
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace quorvial::engine {

inline const nlohmann::json* fieldOf(const nlohmann::json& j, const char* name) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(name);
  return it == j.end() ? nullptr : &*it;
}

inline std::optional<std::string> optionalTextField(const nlohmann::json& j, const char* name) {
  const nlohmann::json* v = fieldOf(j, name);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

inline std::string textField(const nlohmann::json& j, const char* name,
                             const std::string& fallback = "") {
  return optionalTextField(j, name).value_or(fallback);
}

// Whole numbers only; a number written with a fraction of zero (45.0) counts,
// anything beyond the page's exact-integer range does not.
inline std::optional<std::int64_t> integerValue(const nlohmann::json& v) {
  if (v.is_number_integer()) {
    if (v.is_number_unsigned()) {
      auto u = v.get<std::uint64_t>();
      if (u > 9007199254740991ULL) return std::nullopt;
      return static_cast<std::int64_t>(u);
    }
    auto i = v.get<std::int64_t>();
    if (i > 9007199254740991LL || i < -9007199254740991LL) return std::nullopt;
    return i;
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9007199254740991.0)
      return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

inline std::optional<std::int64_t> integerField(const nlohmann::json& j, const char* name) {
  const nlohmann::json* v = fieldOf(j, name);
  return v == nullptr ? std::nullopt : integerValue(*v);
}

inline std::optional<double> numberField(const nlohmann::json& j, const char* name) {
  const nlohmann::json* v = fieldOf(j, name);
  if (v == nullptr || !v->is_number()) return std::nullopt;
  double d = v->get<double>();
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

inline std::optional<bool> boolField(const nlohmann::json& j, const char* name) {
  const nlohmann::json* v = fieldOf(j, name);
  if (v == nullptr || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

// The text entries of a list field; other entries are skipped.
inline std::vector<std::string> textListField(const nlohmann::json& j, const char* name) {
  std::vector<std::string> out;
  const nlohmann::json* v = fieldOf(j, name);
  if (v == nullptr || !v->is_array()) return out;
  for (const auto& entry : *v)
    if (entry.is_string()) out.push_back(entry.get<std::string>());
  return out;
}

// Parses JSON text the page sent; malformed text becomes a clear error.
nlohmann::json parseJsonText(const std::string& text, const char* what);

}  // namespace quorvial::engine
