/*
 * Wires the desktop program together and owns the lifetime of its parts. run() builds the context,
 * copies it into the host's settings, creates the host and then the objects built from its
 * emitter, dialogs, opener and workers, and joins them through hooks before handing control to
 * host->run. Page requests then arrive at the serve hook, commands at the command hook, and
 * start-up work waits for the ready hook. The hooks capture plain pointers, so what they point to
 * must outlive host->run and is deleted by hand once it returns.
 */
#include "src/app/app.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "src/app/access.hpp"
#include "src/app/assets.hpp"
#include "src/app/config.hpp"
#include "src/app/ipc.hpp"
#include "src/app/menu.hpp"
#include "src/app/setup.hpp"
#include "src/incoming/commands.hpp"
#include "src/incoming/incoming.hpp"
#include "src/incoming/watch.hpp"
#include "src/shell/gtk_host.hpp"
#include "src/shell/window_state.hpp"
#include "src/updates/wiring.hpp"

namespace quorvial::app {
namespace {

// The context is built on a thread with a large stack of its own, so its
// construction can never overflow the main thread's stack.
AppContext* build_context_on_own_stack() {
  struct Job {
    AppContext* context = nullptr;
    bool failed = false;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8 * 1024 * 1024);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* data) -> void* {
        auto* j = static_cast<Job*>(data);
        // An exception must not leave a thread's start routine, as that would end the process on
        // the spot. It is turned into a flag that the creating thread reads after the join.
        try {
          j->context = new AppContext(build_app_context());
        } catch (...) {
          j->failed = true;
        }
        return nullptr;
      },
      &job);
  // The attributes are read only while the thread is being created, so they can go before it has
  // finished.
  pthread_attr_destroy(&attr);
  // pthread_create returns its error code directly. On failure no thread exists and `thread` holds
  // nothing usable, so this check has to come before the join.
  if (rc != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    std::exit(1);
  }
  // The job lives on this function's stack and has no lock. The join keeps it alive while the
  // thread writes to it and makes those writes visible here.
  pthread_join(thread, nullptr);
  if (job.failed || job.context == nullptr) {
    std::fprintf(stderr, "the generated application context failed during its creation\n");
    std::exit(101);
  }
  return job.context;
}

shell::SchemeResponse to_scheme_response(const AssetResponse& asset) {
  shell::SchemeResponse response;
  response.status = asset.status;
  response.content_type = asset.content_type;
  response.body = asset.body;
  if (asset.csp) response.headers.emplace_back("Content-Security-Policy", *asset.csp);
  return response;
}

bool has_arg(int argc, char** argv, const char* wanted) {
  // Starts at 1 to pass over the program name. The whole argument must match, so "--automation=1"
  // does not count as "--automation".
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], wanted) == 0) return true;
  }
  return false;
}

}  // namespace

void run(int argc, char** argv) {
  // Everything below lives until the host has joined every thread that uses
  // it (the watch, scans, writes, update checks), and goes away after that.
  AppContext* context = build_context_on_own_stack();
  const bool updates_enabled = updater_configured(context->plugins);
  const std::string app_id(context->identity.identifier);

  shell::HostSettings settings;
  settings.app_id = app_id;
  settings.scheme = std::string(kAppScheme);
  settings.origin = std::string(kAppOrigin);
  // The path "/" is resolved by the asset lookup to "/index.html".
  settings.start_uri = std::string(kAppOrigin) + "/";
  settings.title = std::string(context->window.title);
  settings.width = context->window.width;
  settings.height = context->window.height;
  settings.min_width = context->window.min_width;
  settings.min_height = context->window.min_height;
  // Colour channels go from 0..255 to 0..1, so 247 becomes about 0.969. Dividing by 255.0 matters:
  // integer division would turn every value below 255 into 0.
  for (int i = 0; i < 4; ++i) settings.background[i] = context->window.background[i] / 255.0;
  settings.icon_png = std::string(context->default_icon_png);
  // The one per-user settings folder, shared with "watch-folder.txt".
  const std::optional<std::string> data_folder = incoming::roaming_app_data_folder();
  // Without a roaming folder the window state falls back to the per-application config directory.
  // Only this path uses the fallback; the ready hook still receives the empty optional.
  const std::string config_dir = data_folder.value_or(shell::user_config_dir(app_id));
  settings.window_state_file = config_dir + "/" + shell::kWindowStateFile;
  settings.window_label = std::string(context->window.label);
  settings.data_dir = shell::user_data_dir(app_id);
  settings.cache_dir = shell::user_cache_dir(app_id);
  settings.automation = has_arg(argc, argv, "--automation");
#ifndef NDEBUG
  settings.developer_tools = true;
#endif

  // The host comes first because the services, the update app, the IPC environment and the menu
  // are all built from parts it hands out.
  auto* host = new shell::Host(settings);
  auto* incoming_queue = new incoming::Incoming();
  auto* watch = new incoming::Watch();
  auto* services = new incoming::AppServices{host->emitter(), host->dialogs(), *incoming_queue,
                                             *watch, host->workers()};
  // The self-update service exists only when updates_enabled; before the
  // new version replaces this process the window state is saved and the
  // single-instance name given up, so the new process becomes the instance.
  updates::UpdateApp* updates = &updates::make_update_app(
      context->plugins, std::string(context->identity.version), host->dialogs(), host->opener(),
      [host] { host->prepare_restart(); }, host->workers());
  // The boolean from dispatch_command is passed through, since route_ipc turns false into a "not
  // found" reply.
  auto* ipc = new IpcEnv{[services](shell::CommandCall&& call, shell::Responder respond) {
                           return incoming::dispatch_command(*services, std::move(call),
                                                             std::move(respond));
                         },
                         host->dialogs(), host->opener()};
  auto* menu = new MenuContext{
      [services] { incoming::open_files_dialog(*services); },
      [services] { incoming::import_folder_dialog(*services); },
      host->emitter(),
      host->opener(),
      [updates] { updates::start_manual_update_check(*updates); },
  };

  shell::HostHooks hooks;
  hooks.serve = [context](const std::string& path) {
    return to_scheme_response(serve_asset(*context->assets, context->csp, path));
  };
  hooks.command = [ipc](shell::CommandCall&& call, bool main_view, const std::string& document_uri,
                        shell::Responder respond) {
    // call.name arrives as the request path and is replaced by the decoded command name before
    // routing: "/ipc/plugin%3Adialog%7Copen" becomes "plugin:dialog|open". A path that does not
    // decode is answered here and never reaches the router.
    std::optional<std::string> name = ipc_command_name(call.name);
    if (!name) {
      respond(shell::CommandReply::error("malformed command address"));
      return;
    }
    call.name = std::move(*name);
    route_ipc(*ipc, std::move(call), Caller{main_view, document_uri}, std::move(respond));
  };
  hooks.allow_navigation = [](const std::string& uri) { return navigation_allowed(uri); };
  hooks.ready = [host, services, data_folder, updates_enabled,
                 updates](const std::vector<std::string>& args) {
    // This environment is a local of the hook and is gone when the hook returns. Its functions
    // capture the long-lived pointers by value, not the environment itself.
    SetupEnv env{
        args,
        data_folder,
        updates_enabled,
        [host](const std::vector<shell::Submenu>& bar, const shell::AboutInfo& about) {
          host->set_menu(bar, about);
        },
        [services](const std::vector<std::string>& argv, const std::optional<std::string>& folder) {
          incoming::setup_intake(*services, argv, folder);
        },
        [updates] { updates::start_startup_update_check(*updates); }};
    setup_app(env);
  };
  // Relative arguments name files in the second launch's own directory; the
  // platform layer brings the window forward afterwards.
  hooks.second_instance = [services](const std::vector<std::string>& args, const std::string& cwd) {
    incoming::on_second_instance(*services, args, cwd);
  };
  hooks.menu_event = [menu](const std::string& id) { on_menu_event(*menu, id); };
  host->set_hooks(std::move(hooks));

  // Returns once every worker thread has been joined, so nothing uses what
  // follows any more.
  int status = host->run(argc, argv);
  // Deletion runs in exact reverse order of creation, so each object goes before those it was
  // built from. The context is last because the serve hook and the host's settings were made from
  // it.
  delete menu;
  delete ipc;
  delete updates;
  delete services;
  delete watch;
  delete incoming_queue;
  delete host;
  delete context;
  // std::exit does not unwind this function, so locals such as `settings` are not destroyed;
  // whatever needs its destructor run must be deleted above.
  std::exit(status);
}

}  // namespace quorvial::app
