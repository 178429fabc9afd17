// Stands in for the installed program in the end-to-end test: a copy of it
// in a temporary folder runs one update check the way the application does
// (the menu's, or the start-up one with no delay), answers the offer as told,
// and on "Install and Restart" replaces itself and execs the new version.
//
//   updates_test_program menu|startup PLUGINS_FILE CA_FILE install|later LOG_FILE
//
// Every dialog and opened address is appended to LOG_FILE.
#include <chrono>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>

#include "src/updates/tests/support.hpp"
#include "src/updates/wiring.hpp"

namespace {

using namespace quorvial;

std::mutex log_lock;
std::string log_path;

void log_line(const std::string& line) {
  std::lock_guard<std::mutex> guard(log_lock);
  std::ofstream(log_path, std::ios::app) << line << "\n";
}

// Answers the offer as told and logs every message.
struct Dialogs : updates::testing::FakeDialogs {
  bool install = false;
  void message(const std::string& title, const std::string&, shell::MessageKind,
               std::vector<std::string> buttons,
               std::function<void(std::optional<std::size_t>)> done) override {
    log_line("message\t" + title);
    if (buttons.empty()) return done(std::nullopt);
    done(install ? 0 : 1);
  }
};

struct Opener : shell::Opener {
  void open_url(const std::string& url) override { log_line("open\t" + url); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: updates_test_program menu|startup PLUGINS CA install|later LOG\n";
    return 2;
  }
  std::string mode = argv[1];
  std::ifstream in(argv[2]);
  std::stringstream plugins;
  plugins << in.rdbuf();
  log_path = argv[5];
  Dialogs dialogs;
  dialogs.install = std::string(argv[4]) == "install";
  Opener opener;
  updates::HttpOptions http;
  http.ca_file = argv[3];
  http.connect_timeout_seconds = 5;
  http.description_timeout_seconds = 10;
  http.package_timeout_seconds = 10;
  shell::Workers workers;
  updates::UpdateApp& app = updates::make_update_app(
      plugins.str(), "0.2.0", dialogs, opener, [] { log_line("before_restart"); }, workers, http);
  if (mode == "menu") {
    updates::manual_update_check(app);
  } else if (updates::updater_configured(app.plugins)) {
    // The set-up hook starts the start-up check only for a configured build.
    app.startup_delay = std::chrono::milliseconds(0);
    updates::startup_update_check(app);
  }
  log_line("done");
  return 0;
}
