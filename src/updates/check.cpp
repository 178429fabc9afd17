/*
 * Runs an update check from start to finish on the calling thread, blocking in each dialog until
 * the user answers. The flow is check, offer, install, restart, and a step is reached only if the
 * one before it succeeded. The interactive flag decides whether a missing setup, a failed check or
 * an up-to-date program is reported or passed over in silence; an available update is offered
 * either way. What the updater throws as std::exception ends here as a message.
 */
#include "src/updates/check.hpp"

#include <future>
#include <thread>

#include "core/text/unicode.hpp"
#include "src/app/site.hpp"

namespace quorvial::updates {
namespace {

constexpr const char* kCheckFailed = "Update check failed";
constexpr const char* kUpToDate = "You're up to date";
constexpr const char* kAvailable = "Update available";
constexpr const char* kInstallFailed = "Update failed";
constexpr const char* kInstall = "Install and Restart";
constexpr const char* kLater = "Later";

// Shows a message and waits for the button the user chose.
std::optional<std::size_t> ask(UpdateApp& app, const std::string& title, const std::string& text,
                               std::vector<std::string> buttons) {
  // The callback shares ownership of the promise, which keeps it alive if this function returns
  // while set_value is still finishing on another thread. The callback has to run exactly once:
  // get() waits for it, and a second set_value would throw std::future_error.
  auto answer = std::make_shared<std::promise<std::optional<std::size_t>>>();
  std::future<std::optional<std::size_t>> chosen = answer->get_future();
  app.dialogs.message(title, text, shell::MessageKind::Info, std::move(buttons),
                      [answer](std::optional<std::size_t> button) { answer->set_value(button); });
  return chosen.get();
}

}  // namespace

std::string failure_text(std::string_view failure) {
  return std::string(failure) + "\n\nYou can download the latest version from " +
         std::string(app::site::kDownloadPageDisplay) + ".";
}

std::string up_to_date_text(std::string_view running_version) {
  return "Quorvial " + std::string(running_version) + " is the latest version.";
}

std::string update_available_text(const UpdateDescription& update) {
  std::string notes;
  if (update.notes) {
    std::string_view trimmed = text::trim(*update.notes);
    if (!trimmed.empty()) notes = "\n\n" + std::string(trimmed);
  }
  return "Quorvial " + update.version + " is available (you have " + update.current_version + ")." +
         notes +
         "\n\nInstall it and restart now? Your files stay on this computer; only the app is "
         "downloaded.";
}

void show_message(UpdateApp& app, const std::string& title, const std::string& text) {
  ask(app, title, text, {});
}

void check_for_updates(UpdateApp& app, bool interactive) {
  if (!updater_configured(app.plugins) || !app.service) {
    // Opening the page is best effort: the opener drops its own failures.
    if (interactive) app.opener.open_url(std::string(app::site::kDownloadPage));
    return;
  }
  std::unique_ptr<Updater> updater;
  std::optional<UpdateDescription> update;
  try {
    // Creating the updater is inside the try because reading its settings can throw too, for
    // example on a malformed key.
    updater = app.service->updater();
    update = updater->check();
  } catch (const std::exception& e) {
    if (interactive) show_message(app, kCheckFailed, failure_text(e.what()));
    return;
  }
  if (!update) {
    if (interactive) show_message(app, kUpToDate, up_to_date_text(app.running_version));
    return;
  }
  std::optional<std::size_t> choice =
      ask(app, kAvailable, update_available_text(*update), {kInstall, kLater});
  // Only index 0, the first button, goes on to install; index 1 (Later) and an empty answer both
  // leave the program as it is.
  if (choice != std::optional<std::size_t>(0)) return;
  try {
    updater->download_and_install(
        *update, [](std::uint64_t, std::optional<std::uint64_t>) {}, [] {});
    updater->restart();
  } catch (const std::exception& e) {
    // Shown even after a silent check, since the user has agreed to install by now. A failed
    // restart lands here too, after the file has been replaced.
    show_message(app, kInstallFailed, failure_text(e.what()));
  }
}

void manual_update_check(UpdateApp& app) {
  check_for_updates(app, true);
}

void startup_update_check(UpdateApp& app) {
  if (app.workers != nullptr) {
    if (!app.workers->sleep_for(app.startup_delay)) return;  // the program is closing
  } else {
    std::this_thread::sleep_for(app.startup_delay);
  }
  check_for_updates(app, false);
}

}  // namespace quorvial::updates
