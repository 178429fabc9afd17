#pragma once
// The fields of a command's arguments that the engine's bindings share.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/engine/json_read.hpp"

namespace quorvial::wasm {

// A count or position; a missing, negative or non-numeric field reads as
// `fallback`.
inline std::size_t sizeField(const nlohmann::json& j, const char* key, std::size_t fallback) {
  const nlohmann::json* v = engine::fieldOf(j, key);
  if (v == nullptr || !v->is_number() || v->get<double>() < 0) return fallback;
  return static_cast<std::size_t>(v->get<double>());
}

inline int analysisIdOf(const nlohmann::json& j) {
  const nlohmann::json* v = engine::fieldOf(j, "analysisId");
  if (v == nullptr || !v->is_number_integer())
    throw std::invalid_argument("The request names no analysis.");
  return v->get<int>();
}

}  // namespace quorvial::wasm
