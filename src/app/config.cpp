#include "src/app/config.hpp"

#include <nlohmann/json.hpp>

#include "src/app/white_space.hpp"

namespace quorvial::app {

Directives configured_csp() {
  return {
      {"base-uri", {"'self'"}},
      // The page may talk to nothing but the host's commands, not even its
      // own origin.
      {"connect-src", {std::string(kIpcBase)}},
      {"default-src", {"'self'"}},
      {"font-src", {"'self'", "data:"}},
      {"frame-src", {"'none'"}},
      {"img-src", {"'self'", "data:", "blob:"}},
      {"object-src", {"'none'"}},
      {"script-src", {"'self'", "'wasm-unsafe-eval'"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"worker-src", {"'self'", "blob:"}},
  };
}

std::string_view shipped_plugins() { return "{}"; }

AppContext build_app_context(const AssetTable& assets) {
  AppContext context;
  context.csp = configured_csp();
  context.plugins = std::string(shipped_plugins());
  context.default_icon_png = default_icon_png();
  context.assets = &assets;
  return context;
}

bool updater_configured(std::string_view plugins_json) {
  nlohmann::json plugins = nlohmann::json::parse(plugins_json, nullptr, false);
  if (plugins.is_discarded() || !plugins.is_object()) return false;
  auto updater = plugins.find("updater");
  if (updater == plugins.end() || !updater->is_object()) return false;
  auto key = updater->find("pubkey");
  if (key == updater->end() || !key->is_string()) return false;
  return !trim_white_space(key->get_ref<const std::string&>()).empty();
}

}  // namespace quorvial::app
