/*
 * Assembles the update check and runs it on the application's workers. The service stays null
 * unless the updater is configured. Both start functions go through one helper, which exits with
 * status 1 when the thread cannot be started.
 */
#include "src/updates/wiring.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "src/updates/self_update.hpp"

namespace quorvial::updates {
namespace {

template <typename F>
void start(UpdateApp& app, F body) {
  try {
    app.workers->start(std::move(body));
  } catch (const std::system_error&) {
    std::fprintf(stderr, "Quorvial: could not start the update check\n");
    std::exit(1);
  }
}

}  // namespace

UpdateApp& make_update_app(std::string plugins, std::string running_version,
                           shell::Dialogs& dialogs, shell::Opener& opener,
                           std::function<void()> before_restart, shell::Workers& workers,
                           HttpOptions http) {
  // Not deleted here, because the background checks capture the app by reference.
  auto* app = new UpdateApp{plugins, running_version, dialogs, opener, nullptr};
  app->workers = &workers;
  if (updater_configured(plugins)) {
    SelfUpdateOptions options;
    options.running_version = std::move(running_version);
    options.http = std::move(http);
    // Built from the options because `running_version` has just been moved from; "0.2.0" gives
    // "Quorvial/0.2.0".
    options.http.user_agent = "Quorvial/" + options.running_version;
    options.before_restart = std::move(before_restart);
    // Holds a reference, so `workers` must outlive the service.
    options.http.cancelled = [&workers] { return workers.stopping(); };
    app->service = make_self_update_service(std::move(plugins), std::move(options));
  }
  return *app;
}

void start_manual_update_check(UpdateApp& app) {
  start(app, [&app] { manual_update_check(app); });
}

void start_startup_update_check(UpdateApp& app) {
  start(app, [&app] { startup_update_check(app); });
}

}  // namespace quorvial::updates
