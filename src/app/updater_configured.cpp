/*
 * Parses the plug-in JSON without exceptions and steps down to the key, answering false at the
 * first missing or mistyped level.
 */
#include "src/app/updater_configured.hpp"

#include <nlohmann/json.hpp>

#include "core/text/unicode.hpp"

namespace quorvial::app {

bool updater_configured(std::string_view plugins_json) {
  nlohmann::json plugins = nlohmann::json::parse(plugins_json, nullptr, false);
  if (plugins.is_discarded() || !plugins.is_object()) return false;
  auto updater = plugins.find("updater");
  if (updater == plugins.end() || !updater->is_object()) return false;
  auto key = updater->find("pubkey");
  if (key == updater->end() || !key->is_string()) return false;
  // get_ref throws on a non-string, so the is_string test must come first.
  return !text::isBlank(key->get_ref<const std::string&>());
}

}  // namespace quorvial::app
