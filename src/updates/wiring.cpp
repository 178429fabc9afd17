#include "src/updates/wiring.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "src/updates/self_update.hpp"

namespace quorvial::updates {
namespace {

template <typename F>
void detach(F body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error&) {
    std::fprintf(stderr, "Quorvial: could not start the update check\n");
    std::exit(1);
  }
}

}  // namespace

UpdateApp& make_update_app(std::string plugins, std::string running_version,
                           shell::Dialogs& dialogs, shell::Opener& opener,
                           std::function<void()> before_restart, HttpOptions http) {
  auto* app = new UpdateApp{plugins, running_version, dialogs, opener, nullptr};
  if (updater_configured(plugins)) {
    SelfUpdateOptions options;
    options.running_version = std::move(running_version);
    options.http = std::move(http);
    options.http.user_agent = "Quorvial/" + options.running_version;
    options.before_restart = std::move(before_restart);
    app->service = make_self_update_service(std::move(plugins), std::move(options));
  }
  return *app;
}

void start_manual_update_check(UpdateApp& app) {
  detach([&app] { manual_update_check(app); });
}

void start_startup_update_check(UpdateApp& app) {
  detach([&app] { startup_update_check(app); });
}

}  // namespace quorvial::updates
