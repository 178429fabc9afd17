#pragma once
// The update check behind "Check for Updates…" and the silent check after
// start-up. Each check runs on a thread of its own and talks to the user
// only through the dialog service, which shows its dialogs on the UI
// thread; a check never touches the toolkit itself.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "src/app/updater_configured.hpp"
#include "src/shell/services.hpp"
#include "src/shell/workers.hpp"
#include "src/updates/service.hpp"

namespace quorvial::updates {

using app::updater_configured;

// What a check needs of the application.
struct UpdateApp {
  std::string plugins;          // the configuration's plug-in section (JSON)
  std::string running_version;  // "0.2.0"
  shell::Dialogs& dialogs;
  shell::Opener& opener;
  // Present exactly when updater_configured(plugins) holds.
  std::shared_ptr<UpdateService> service;
  std::chrono::milliseconds startup_delay{15000};
  // The program's threads; the start-up delay ends early when they stop.
  // None: the delay is a plain sleep.
  shell::Workers* workers = nullptr;
};

// Blocks the calling thread until a check's outcome has been dealt with.
void check_for_updates(UpdateApp& app, bool interactive);

// A message with the single default button; waits until it is closed.
// Never call it on the UI thread: it would wait for itself.
void show_message(UpdateApp& app, const std::string& title, const std::string& text);

// Thread bodies: the menu item's check, and the start-up check (after its
// delay, silent).
void manual_update_check(UpdateApp& app);
void startup_update_check(UpdateApp& app);

// The texts of the outcomes.
std::string failure_text(std::string_view failure);
std::string up_to_date_text(std::string_view running_version);
std::string update_available_text(const UpdateDescription& update);

}  // namespace quorvial::updates
