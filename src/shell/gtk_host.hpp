#pragma once
// The GTK 3 / WebKitGTK 4.1 platform layer: the application object (single
// instance), the one window with its web view, the quorvial:// scheme and
// IPC, events, dialogs, menu bar, link opener and window state. The program
// plugs in through HostHooks; this header includes no GTK.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "src/shell/menu_model.hpp"
#include "src/shell/services.hpp"
#include "src/shell/workers.hpp"

namespace quorvial::shell {

struct HostSettings {
  std::string app_id;     // "com.quorvial.desktop"
  std::string scheme;     // "quorvial"
  std::string origin;     // "quorvial://localhost"
  std::string start_uri;  // loaded into the window
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;
  int min_height = 0;
  double background[4] = {1, 1, 1, 1};  // r, g, b, a in 0..1
  std::string icon_png;                 // default window icon; may be empty
  std::string window_state_file;        // ".window-state.json" path
  std::string window_label = "main";
  std::string data_dir;  // the web view's stored data (vault, local storage)
  std::string cache_dir;
  bool automation = false;  // let WebKitWebDriver drive the window
  bool developer_tools = false;
};

struct SchemeResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct HostHooks {
  // Answers a GET of the app origin (path with query, still encoded).
  std::function<SchemeResponse(const std::string& path)> serve;
  // A POST to /ipc/<command>, once its whole body has been read (the call
  // is handed over); `main_view` and `document_uri` describe the calling
  // web view at that time.
  std::function<void(CommandCall&& call, bool main_view, const std::string& document_uri,
                     Responder respond)>
      command;
  std::function<bool(const std::string& uri)> allow_navigation;
  // The first launch: the window exists and is loading; runs the set-up.
  std::function<void(const std::vector<std::string>& argv)> ready;
  // Another launch handed over its command line and working directory; the
  // window is brought forward afterwards.
  std::function<void(const std::vector<std::string>& argv, const std::string& cwd)> second_instance;
  std::function<void(const std::string& id)> menu_event;
};

// The per-user folders ($XDG_CONFIG_HOME etc.) joined with the app id.
std::string user_config_dir(const std::string& app_id);
std::string user_data_dir(const std::string& app_id);
std::string user_cache_dir(const std::string& app_id);

class Host {
 public:
  explicit Host(HostSettings settings);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  void set_hooks(HostHooks hooks);
  // Runs the application until its window is closed or it quits, then
  // stops and joins every worker thread; returns the exit status.
  int run(int argc, char** argv);

  Emitter& emitter();
  Dialogs& dialogs();
  Opener& opener();
  // The program's threads: dialog callbacks run here, and the program starts
  // its own (watch, imports, update checks) here too.
  Workers& workers();
  // Before the process is replaced by a new version (any thread; waits for
  // the UI thread): saves the window state and gives up the single-instance
  // name, so the new process becomes the running instance.
  void prepare_restart();
  // Builds and sets the menu bar; throws std::runtime_error on failure.
  void set_menu(const std::vector<Submenu>& menu, const AboutInfo& about);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvial::shell
