#include "src/app/update_check.hpp"

#include <chrono>
#include <thread>

#include "src/app/config.hpp"
#include "src/app/site.hpp"

namespace quorvial::app {

void check_for_updates(UpdateEnv& env, bool interactive) {
  if (!updater_configured(env.plugins)) {
    if (interactive) env.opener.open_url(std::string(site::kDownloadPage));
    return;
  }
  // A configured build needs the update service (download, signature check,
  // install); until it is part of the build, point the user to the download
  // page rather than pretend to check.
  if (interactive) {
    env.dialogs.message("Update check failed",
                        std::string("Updates are not available in this build.\n\nYou can download "
                                    "the latest version from ") +
                            std::string(site::kDownloadPageDisplay) + ".",
                        shell::MessageKind::Error, {}, [](std::optional<std::size_t>) {});
  }
}

void manual_update_check(UpdateEnv& env) { check_for_updates(env, true); }

void startup_update_check(UpdateEnv& env) {
  std::this_thread::sleep_for(std::chrono::seconds(15));
  check_for_updates(env, false);
}

}  // namespace quorvial::app
