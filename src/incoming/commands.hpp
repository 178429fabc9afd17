#pragma once
// The page's native commands. The IPC router calls dispatch_command for
// every command that passed the page-access rules.
#include "src/shell/services.hpp"

namespace quorvial::incoming {

class Incoming;
class Watch;

struct AppServices {
  shell::Emitter& emitter;
  shell::Dialogs& dialogs;
  Incoming& incoming;
  Watch& watch;
};

// Returns false when the name is not one of the program's commands (the
// router then rejects the call itself); otherwise answers through `respond`.
bool dispatch_command(AppServices& app, const shell::CommandCall& call, shell::Responder respond);

// Also used by the menu's "Open Files…" and "Import Folder (Up to 500 ERAs)…".
void open_files_dialog(AppServices& app);
void import_folder_dialog(AppServices& app);

}  // namespace quorvial::incoming
