#pragma once
// The IPC router: a page command arrives as a POST to
// quorvial://localhost/ipc/<command>; this decides whether it runs and
// where it goes. Replies (JSON, bytes, or a failure with a plain message)
// go through the responder, which the platform layer turns into a response.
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
  // The program's own commands (incoming::dispatch_command); false when the
  // name is not one of them.
  std::function<bool(const shell::CommandCall&, shell::Responder)> dispatch;
  shell::Dialogs& dialogs;
  shell::Opener& opener;
};

void route_ipc(IpcEnv& env, const shell::CommandCall& call, const Caller& caller,
               shell::Responder respond);

}  // namespace quorvial::app
