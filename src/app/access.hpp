#pragma once
// Which page calls, navigations and links the host lets through.
//
// Commands are served only to the window's own web view while its document
// is on the app origin; a page that got there any other way (a navigation,
// a second view) can neither read queued files nor save over the user's
// files. Of the shell's own commands the page gets exactly what its bridge
// uses: listening for host events, the open dialog and the link opener.
#include <string>
#include <string_view>

namespace quorvial::app {

enum class CommandRoute {
  Program,  // one of the program's own commands: dispatch_command
  Shell,    // a granted shell command, answered by the IPC router
  Refused,
};

struct Caller {
  bool main_view = false;    // the request came from the window's web view
  std::string document_uri;  // that view's current address
};

// The app document: quorvial://localhost with an empty path or any path.
bool is_app_document(std::string_view uri);

CommandRoute route_command(std::string_view name, const Caller& caller);
std::string refusal_message(std::string_view name);

// Top-level and frame navigations stay on the app origin; everything else
// (another site, file:// from a drop, about:blank) is refused.
bool navigation_allowed(std::string_view uri);

// The link opener's allow-list: https pages of the maker's site and of the
// web application, mail links, and the published fee schedule's pages.
bool open_url_allowed(std::string_view url);

// Matches `text` whole against `pattern`, where "*" stands for any run of
// characters (the empty one included).
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace quorvial::app
