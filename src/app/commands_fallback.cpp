// Stand-in for src/incoming until that library is part of the build: no
// program command is known, the dialog commands do nothing, nothing is
// queued or watched. Delete this file when src/incoming lands.
#include "src/app/intake.hpp"

namespace quorvial::incoming {

class Incoming {};
class Watch {};

bool dispatch_command(AppServices&, const shell::CommandCall&, shell::Responder) { return false; }
void open_files_dialog(AppServices&) {}
void import_folder_dialog(AppServices&) {}

}  // namespace quorvial::incoming

namespace quorvial::app {
namespace {

class FallbackIntake final : public Intake {
 public:
  FallbackIntake(shell::Emitter& emitter, shell::Dialogs& dialogs)
      : services_{emitter, dialogs, incoming_, watch_} {}
  incoming::AppServices& services() override { return services_; }
  void enqueue_open(const std::vector<std::string>&) override {}
  void set_settings_file(const std::string&) override {}
  void set_watch_folder(const std::string&) override {}
  void start_watch_loop() override {}

 private:
  incoming::Incoming incoming_;
  incoming::Watch watch_;
  incoming::AppServices services_;
};

}  // namespace

Intake& make_intake(shell::Emitter& emitter, shell::Dialogs& dialogs) {
  return *new FallbackIntake(emitter, dialogs);  // lives until the process ends
}

}  // namespace quorvial::app
