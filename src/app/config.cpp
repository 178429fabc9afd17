/*
 * Assembles the fixed configuration: the page's base policy, the plug-in text and the default
 * icon, while identity and window keep their struct defaults. The policy is only a starting point,
 * since build_csp adds script hashes for each HTML response.
 */
#include "src/app/config.hpp"

#include "src/app/plugins.gen.hpp"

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

std::string_view shipped_plugins() {
  return kShippedPlugins;
}

AppContext build_app_context(const AssetTable& assets) {
  AppContext context;
  context.csp = configured_csp();
  context.plugins = std::string(shipped_plugins());
  context.default_icon_png = default_icon_png();
  // Only the table's address is kept, so the table must outlive the context.
  context.assets = &assets;
  return context;
}

}  // namespace quorvial::app
