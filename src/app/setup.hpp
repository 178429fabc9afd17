#pragma once
// The start-up hook: the menu bar, then the intake (command-line files, the
// restored watched folder, the watch thread), then the start-up update check.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "src/shell/menu_model.hpp"

namespace quorvial::app {

struct SetupEnv {
  std::vector<std::string> argv;  // the process's own command line
  // The per-user settings folder ($XDG_CONFIG_HOME/com.quorvial.desktop);
  // none when it cannot be resolved.
  std::optional<std::string> data_folder;
  bool updates_enabled = false;
  // Sets the menu bar; throws when the platform refuses it.
  std::function<void(const std::vector<shell::Submenu>&, const shell::AboutInfo&)> set_menu;
  // incoming::setup_intake: queues the command-line files, restores the
  // watched folder from "watch-folder.txt" and starts the watch thread.
  std::function<void(const std::vector<std::string>& argv,
                     const std::optional<std::string>& data_folder)>
      setup_intake;
  std::function<void()> start_startup_update_check;
};

// Throws when the menu cannot be set (start-up then fails).
void setup_app(SetupEnv& env);

}  // namespace quorvial::app
