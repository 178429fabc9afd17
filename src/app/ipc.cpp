/*
 * Turns a command request from the page into a reply. ipc_command_name decodes the name,
 * route_command picks a route from the name and the caller, and route_ipc then refuses, answers a
 * shell command here or passes the call to the program's dispatcher. Errors travel back through
 * the same responder as results.
 */
#include "src/app/ipc.hpp"

#include <nlohmann/json.hpp>

namespace quorvial::app {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

nlohmann::json parse_args(const shell::CommandCall& call) {
  if (call.raw_body) return nlohmann::json::object();
  // Parsing runs with exceptions off, so broken JSON yields a discarded value. That is not an
  // object, and the caller sees it as a call without arguments.
  nlohmann::json args = nlohmann::json::parse(call.body.empty() ? "{}" : call.body, nullptr, false);
  return args.is_object() ? args : nlohmann::json::object();
}

std::string text_arg(const nlohmann::json& args, const char* name) {
  auto it = args.find(name);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only a JSON true counts; a missing key, 1 or "true" reads as false.
bool bool_arg(const nlohmann::json& args, const char* name) {
  auto it = args.find(name);
  return it != args.end() && it->is_boolean() && it->get<bool>();
}

// The open dialog of the page's bridge: {directory, multiple, title}.
// Answers a path, a list of paths, or null when cancelled.
void open_dialog(IpcEnv& env, const nlohmann::json& args, shell::Responder respond) {
  std::string title = text_arg(args, "title");
  if (bool_arg(args, "directory")) {
    // The responder is captured by value because the callback may run after this function has
    // returned.
    env.dialogs.pick_folder(title, [respond](std::optional<std::string> path) {
      respond(shell::CommandReply::json(path ? nlohmann::json(*path).dump() : "null"));
    });
    return;
  }
  bool multiple = bool_arg(args, "multiple");
  env.dialogs.pick_files(title, std::nullopt, [respond, multiple](std::vector<std::string> paths) {
    // Stays null when nothing was picked. With `multiple` set, a single file is still answered as
    // a list of one.
    nlohmann::json answer = nullptr;
    if (multiple && !paths.empty()) answer = paths;
    if (!multiple && !paths.empty()) answer = paths.front();
    respond(shell::CommandReply::json(answer.dump()));
  });
}

void shell_command(IpcEnv& env, const shell::CommandCall& call, shell::Responder respond) {
  nlohmann::json args = parse_args(call);
  if (call.name == "plugin:event|listen" || call.name == "plugin:event|unlisten") {
    // Events reach the page through window.__quorvial_emit; the page keeps
    // its listeners itself, so there is nothing to record here.
    respond(shell::CommandReply::json("null"));
  } else if (call.name == "plugin:dialog|open") {
    open_dialog(env, args, std::move(respond));
  } else if (call.name == "plugin:opener|open_url") {
    std::string url = text_arg(args, "url");
    if (!open_url_allowed(url)) {
      respond(shell::CommandReply::error("url not allowed on the configured scope: " + url));
      return;
    }
    env.opener.open_url(url);
    respond(shell::CommandReply::json("null"));
  } else {
    // Reached when route_command grants a name that has no branch above, so a new shell command
    // needs an entry in both places.
    respond(shell::CommandReply::error(refusal_message(call.name)));
  }
}

}  // namespace

std::optional<std::string> ipc_command_name(std::string_view path) {
  constexpr std::string_view kPrefix = "/ipc/";
  if (path.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  std::string_view raw = path.substr(kPrefix.size());
  // The cut is made before decoding, so an escaped "%3F" stays part of the name instead of ending
  // it.
  std::size_t cut = raw.find_first_of("?#");
  if (cut != std::string_view::npos) raw = raw.substr(0, cut);
  std::string name;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      name += raw[i];
      continue;
    }
    // Two characters must follow the percent sign: "a%3" is rejected, while "a%3A" gives 3 * 16 +
    // 10 = 58, a colon.
    if (i + 2 >= raw.size()) return std::nullopt;
    int hi = hex_value(raw[i + 1]);
    int lo = hex_value(raw[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    name += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  if (name.empty()) return std::nullopt;
  return name;
}

void route_ipc(IpcEnv& env, shell::CommandCall call, const Caller& caller,
               shell::Responder respond) {
  switch (route_command(call.name, caller)) {
    case CommandRoute::Refused:
      respond(shell::CommandReply::error(refusal_message(call.name)));
      return;
    case CommandRoute::Shell:
      shell_command(env, call, std::move(respond));
      return;
    case CommandRoute::Program: {
      // Copied first because the call is moved into the dispatcher and its name may be gone
      // afterwards.
      std::string name = call.name;
      // The dispatcher gets a copy of the responder, leaving this one for the reply below. It must
      // not have answered when it returns false, or the page's call would be answered twice.
      if (!env.dispatch(std::move(call), respond)) {
        respond(shell::CommandReply::error("command " + name + " not found"));
      }
      return;
    }
  }
}

}  // namespace quorvial::app
