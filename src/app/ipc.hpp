#pragma once
// The IPC router: decides whether a page command runs and where it goes.
//
// How the page talks to the host (desktop/bridge/shell.ts is the other end):
//   request  POST quorvial://localhost/ipc/<encodeURIComponent(command)>
//            body: JSON text (any content type but the next), or raw bytes
//            with "content-type: application/octet-stream"; other headers
//            (such as "x-file-name") reach the command lower-cased.
//   reply    200 with "application/json" (JSON text) or
//            "application/octet-stream" (bytes); a failure is a 4xx status
//            with the plain message as text/plain.
//   shell commands the page may use: "plugin:event|listen" and
//            "plugin:event|unlisten" (answer null), "plugin:dialog|open"
//            with {directory, multiple, title} (a path, a list of paths, or
//            null), "plugin:opener|open_url" with {url} (allow-listed).
//   events   the host calls window.__quorvial_emit(name, null) in the page;
//            the page defines that function and keeps its own listeners.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "src/app/access.hpp"
#include "src/shell/services.hpp"

namespace quorvial::app {

// The command named by a request path ("/ipc/take_incoming"), percent-decoded;
// none for any other path or a broken escape.
std::optional<std::string> ipc_command_name(std::string_view path);

struct IpcEnv {
  // The program's own commands (incoming::dispatch_command), handed the
  // call; false when the name is not one of them.
  std::function<bool(shell::CommandCall&&, shell::Responder)> dispatch;
  shell::Dialogs& dialogs;
  shell::Opener& opener;
};

// Takes the call over: a program command's body moves on to the dispatcher.
void route_ipc(IpcEnv& env, shell::CommandCall call, const Caller& caller,
               shell::Responder respond);

}  // namespace quorvial::app
