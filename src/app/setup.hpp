#pragma once
// The start-up hook: menu, command-line files, the restored watched folder
// and the background threads.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "src/app/intake.hpp"
#include "src/shell/menu_model.hpp"

namespace quorvial::app {

inline constexpr const char* kWatchSettingsFile = "watch-folder.txt";

// The folder named by "watch-folder.txt": its text, trimmed of white space,
// when it is valid UTF-8 and names an existing directory (links followed).
std::optional<std::string> restored_watch_folder(const std::string& settings_file);

struct SetupEnv {
  Intake& intake;
  std::vector<std::string> argv;  // the process's own command line
  // The per-user settings folder ($XDG_CONFIG_HOME/com.quorvial.desktop);
  // none when it cannot be resolved.
  std::optional<std::string> data_folder;
  bool updates_enabled = false;
  // Sets the menu bar; throws when the platform refuses it.
  std::function<void(const std::vector<shell::Submenu>&, const shell::AboutInfo&)> set_menu;
  std::function<void()> start_startup_update_check;
};

// Throws when the menu cannot be set (start-up then fails).
void setup_app(SetupEnv& env);

}  // namespace quorvial::app
