/*
 * Parses JSON text and reports a syntax failure as std::invalid_argument naming `what`.
 */
#include "core/engine/json_read.hpp"

#include <stdexcept>

namespace quorvial::engine {

nlohmann::json parseJsonText(const std::string& text, const char* what) {
  // With exceptions off, malformed text yields a discarded value.
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded()) throw std::invalid_argument(std::string(what) + " is not valid JSON.");
  return parsed;
}

}  // namespace quorvial::engine
