#pragma once
// The compiled-in configuration: identity, the one window, the page's
// security policy and the plug-in section. Nothing here changes at run time.
#include <cstdint>
#include <string>
#include <string_view>

#include "quorvial/version.hpp"
#include "src/app/asset_table.hpp"
#include "src/app/assets.hpp"
#include "src/app/updater_configured.hpp"

namespace quorvial::app {

struct Identity {
  std::string_view product_name = "Quorvial";
  std::string_view version = kVersion;
  std::string_view identifier = "com.quorvial.desktop";
  std::string_view package_name = "Quorvial";
  std::string_view package_description =
      "Quorvial desktop \u2014 local 835/837 reconciliation and underpayment recovery";
  std::string_view package_build_name = "quorvial-desktop";
};

struct WindowConfig {
  std::string_view label = "main";
  std::string_view start_page = "index.html";
  std::string_view title = "Quorvial";
  int width = 1360;
  int height = 880;
  int min_width = 960;
  int min_height = 620;
  bool centre = true;
  bool file_drop = false;  // drops reach the page as DOM drop events
  std::uint8_t background[4] = {247, 248, 250, 255};
};

// The page is served from this origin for good: the page's stored data
// (vault, colour scheme) is keyed by it.
inline constexpr std::string_view kAppScheme = "quorvial";
inline constexpr std::string_view kAppOrigin = "quorvial://localhost";
inline constexpr std::string_view kIpcBase = "quorvial://localhost/ipc/";

struct AppContext {
  Identity identity;
  WindowConfig window;
  Directives csp;
  std::string plugins;                // the plug-in section as JSON text
  std::string_view default_icon_png;  // may be empty
  const AssetTable* assets = nullptr;
};

// The ten directives of the page's policy before the script hashes.
Directives configured_csp();

// The plug-in section shipped in this build: empty (no update key) unless
// the build was configured with an update key and address.
std::string_view shipped_plugins();

// Assembles the context from the compiled-in parts.
AppContext build_app_context(const AssetTable& assets = embedded_assets());

// The embedded default window icon (PNG bytes), written at build time.
std::string_view default_icon_png();

}  // namespace quorvial::app
