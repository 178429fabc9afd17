#pragma once
// How the application plugs the update check in. `run` makes the one
// UpdateApp (with the self-update service only when updater_configured
// holds), the menu's "updates" item calls start_manual_update_check, and
// the set-up hook calls start_startup_update_check when updates are enabled.
#include <functional>
#include <string>

#include "src/updates/check.hpp"
#include "src/updates/http.hpp"

namespace quorvial::updates {

// Lives until the process ends; the checks run in `workers`, and stopping
// them also ends a transfer in flight. `before_restart` runs on the check's thread just before the
// process is replaced by the new version (save the window state, give up the single-instance name).
UpdateApp& make_update_app(std::string plugins, std::string running_version,
                           shell::Dialogs& dialogs, shell::Opener& opener,
                           std::function<void()> before_restart, shell::Workers& workers,
                           HttpOptions http = {});

// Each starts one thread in the app's workers; failing to start it ends the
// process.
void start_manual_update_check(UpdateApp& app);
void start_startup_update_check(UpdateApp& app);

}  // namespace quorvial::updates
