#pragma once
// The page's native commands. The IPC router calls dispatch_command for
// every command that passed the page-access rules.
#include <optional>
#include <string>
#include <vector>

#include "src/shell/services.hpp"
#include "src/shell/workers.hpp"

namespace quorvial::incoming {

class Incoming;
class Watch;

struct AppServices {
  shell::Emitter& emitter;
  shell::Dialogs& dialogs;
  Incoming& incoming;
  Watch& watch;
  // Every thread of the intake (the watch, folder imports) runs here.
  shell::Workers& workers;
};

// Returns false when the name is not one of the program's commands (the
// router then rejects the call itself); otherwise answers through `respond`.
// The call is taken over: an export's bytes move on to the write. Called on
// the UI thread, it never touches a file's body there: read_incoming is
// answered later from a worker thread (in app.workers), an export is
// written by the save dialog's callback.
bool dispatch_command(AppServices& app, shell::CommandCall call, shell::Responder respond);

// Also used by the menu's "Open Files…" and "Import Folder (Up to 500 ERAs)…".
void open_files_dialog(AppServices& app);
void import_folder_dialog(AppServices& app);

// The rest of this header is what the application's start-up and the
// single-instance handler call. `app` and the objects it refers to must live for the
// rest of the process: dialog callbacks and the watch and import threads keep
// using them until app.workers has been stopped and joined.

inline constexpr const char* kOpenFilesTitle = "Open 835 / 837 / 277CA / 999 / PM CSV files";
inline constexpr const char* kImportFolderTitle =
    "Import existing 835 / 837 / 277CA / 999 files from a folder";

// Scans `folder` on a thread of its own (in app.workers) and queues what it finds,
// in scan order, with source "open". Failing to start the thread ends the
// process.
void start_folder_import(AppServices& app, std::string folder);

// A second launch's command line and working directory: queues its files
// with source "open". The caller then brings the main window forward.
void on_second_instance(AppServices& app, const std::vector<std::string>& args,
                        const std::string& cwd);

// The intake part of start-up, in order: queue the files named on this
// process's command line (`argv`, program path first) with source "open";
// record "watch-folder.txt" in `app_data_folder` and restore the watched
// folder from it; start the watch thread. Pass roaming_app_data_folder()
// (watch.hpp) as `app_data_folder`.
void setup_intake(AppServices& app, const std::vector<std::string>& argv,
                  const std::optional<std::string>& app_data_folder);

}  // namespace quorvial::incoming
