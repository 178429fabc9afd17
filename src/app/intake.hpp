#pragma once
// What start-up, the second launch and the IPC router need from the
// incoming-file queue and the watched folder (src/incoming). That library
// provides make_intake; until it is part of the build a stand-in does
// (src/app/commands_fallback.cpp).
#include <memory>
#include <string>
#include <vector>

#include "src/incoming/commands.hpp"
#include "src/shell/services.hpp"

namespace quorvial::app {

class Intake {
 public:
  virtual ~Intake() = default;
  // The services dispatch_command and the dialog commands run against.
  virtual incoming::AppServices& services() = 0;
  // enqueue_paths with the source "open".
  virtual void enqueue_open(const std::vector<std::string>& paths) = 0;
  // Records where "watch-folder.txt" lives (Watch's settings-file field).
  virtual void set_settings_file(const std::string& path) = 0;
  // set_watch_folder for a folder restored at start-up.
  virtual void set_watch_folder(const std::string& folder) = 0;
  // Starts the detached watch thread (watch_loop).
  virtual void start_watch_loop() = 0;
};

// The shared states live as long as the process: detached threads (watch,
// scans, writes) may still touch them while it ends.
Intake& make_intake(shell::Emitter& emitter, shell::Dialogs& dialogs);

}  // namespace quorvial::app
