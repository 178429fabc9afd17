#include "src/incoming/commands.hpp"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <system_error>

#include "src/incoming/export.hpp"
#include "src/incoming/incoming.hpp"
#include "src/incoming/scan.hpp"
#include "src/incoming/watch.hpp"

namespace quorvial::incoming {
namespace {

using shell::CommandCall;
using shell::CommandReply;
using shell::Responder;

std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string argument_error(const std::string& command, const std::string& key,
                           const std::string& what) {
  return "invalid args `" + key + "` for command `" + command + "`: " + what;
}

// The call's argument object. A raw body or JSON that is not an object is an
// argument error; an empty body counts as no arguments.
Result<nlohmann::json> argument_object(const CommandCall& call) {
  std::string what = "invalid args for command `" + call.name + "`: expected a JSON object";
  if (call.raw_body) return Failure{what};
  if (call.body.empty()) return nlohmann::json::object();
  nlohmann::json parsed = nlohmann::json::parse(call.body, nullptr, false);
  if (!parsed.is_object()) return Failure{what};
  return parsed;
}

// A "path" argument: a string, or (when `nullable`) null or missing.
Result<std::optional<std::string>> path_argument(const CommandCall& call, bool nullable) {
  Result<nlohmann::json> args = argument_object(call);
  if (auto* failure = std::get_if<Failure>(&args)) return *failure;
  const nlohmann::json& object = std::get<nlohmann::json>(args);
  auto it = object.find("path");
  if (it == object.end() || it->is_null()) {
    if (nullable) return std::optional<std::string>{};
    return Failure{argument_error(
        call.name, "path", it == object.end() ? "missing required key" : "expected a string")};
  }
  if (!it->is_string())
    return Failure{argument_error(call.name, "path",
                                  nullable ? "expected a string or null" : "expected a string")};
  return std::optional<std::string>{it->get<std::string>()};
}

// Runs `body` with the call's "path" argument, or answers the argument error
// without running it.
template <class Body>
void with_path(const CommandCall& call, bool nullable, const Responder& respond, Body&& body) {
  Result<std::optional<std::string>> path = path_argument(call, nullable);
  if (auto* failure = std::get_if<Failure>(&path))
    respond(CommandReply::error(failure->message));
  else
    body(std::get<std::optional<std::string>>(path));
}

// Answers a command body's result, or its failure as the error message.
template <class T, class Reply>
void answer(const Responder& respond, Result<T> result, Reply&& reply) {
  if (auto* failure = std::get_if<Failure>(&result))
    respond(CommandReply::error(failure->message));
  else
    respond(reply(std::move(std::get<T>(result))));
}

// A queued file's bytes for the page, without holding up the caller (the UI
// thread, which goes on serving the page meanwhile). The read is claimed
// here, so a second read of the same record is refused at once; the file is
// read, and the page answered, on a worker thread. A read still under way
// when the program closes is given up.
void read_incoming_command(AppServices& app, const std::string& path, const Responder& respond) {
  if (!claim_incoming(app.incoming, path)) {
    respond(CommandReply::error(kNotAllowed));
    return;
  }
  shell::Workers* workers = &app.workers;
  auto read = std::make_shared<std::function<void()>>([workers, path, respond] {
    answer(respond, read_claimed(path, [workers] { return workers->stopping(); }),
           [](std::string bytes) { return CommandReply::bytes(std::move(bytes)); });
  });
  try {
    app.workers.start([read] { (*read)(); });
  } catch (const std::system_error&) {
    // No thread to be had: reading here is slower but keeps the file's one read.
    (*read)();
  }
}

std::string folder_json(const std::optional<std::string>& folder) {
  return folder ? json_text(*folder) : "null";
}

void save_export(AppServices& app, CommandCall& call, const Responder& respond) {
  if (!call.raw_body) {
    respond(CommandReply::error("expected raw binary export payload"));
    return;
  }
  std::optional<std::string> header;
  if (auto it = call.headers.find("x-file-name"); it != call.headers.end()) header = it->second;
  std::string name = export_file_name(header);
  auto bytes = std::make_shared<const std::string>(std::move(call.body));
  shell::Dialogs* dialogs = &app.dialogs;
  shell::Workers* workers = &app.workers;
  // The write happens on the dialog's callback thread, after the page has
  // long had its answer. Closing the window lets it finish; a session that
  // ends abandons it.
  app.dialogs.save_file(
      name, export_filter(name), [dialogs, workers, bytes](std::optional<std::string> path) {
        if (path) write_export(*dialogs, *path, *bytes, [workers] { return workers->abandoned(); });
      });
  respond(CommandReply::json("null"));
}

}  // namespace

bool dispatch_command(AppServices& app, CommandCall call, Responder respond) {
  const std::string& name = call.name;
  if (name == "take_incoming") {
    respond(CommandReply::json(incoming_json(take_incoming(app.incoming))));
  } else if (name == "read_incoming") {
    with_path(call, false, respond, [&](const std::optional<std::string>& path) {
      read_incoming_command(app, *path, respond);
    });
  } else if (name == "watch_get") {
    respond(CommandReply::json(folder_json(watch_get(app.watch))));
  } else if (name == "watch_set") {
    with_path(call, true, respond, [&](const std::optional<std::string>& path) {
      answer(respond, watch_set(app.watch, path), [](const std::optional<std::string>& folder) {
        return CommandReply::json(folder_json(folder));
      });
    });
  } else if (name == "save_export") {
    save_export(app, call, respond);
  } else if (name == "open_files_dialog") {
    open_files_dialog(app);
    respond(CommandReply::json("null"));
  } else if (name == "import_folder_dialog") {
    import_folder_dialog(app);
    respond(CommandReply::json("null"));
  } else {
    return false;
  }
  return true;
}

void open_files_dialog(AppServices& app) {
  shell::FileFilter filter{
      "EDI & Billing Files",
      {"835", "837", "277", "999", "era", "edi", "x12", "txt", "zip", "csv", "dat", "ack", "rsp"}};
  Incoming* incoming = &app.incoming;
  shell::Emitter* emitter = &app.emitter;
  app.dialogs.pick_files(kOpenFilesTitle, std::move(filter),
                         [incoming, emitter](std::vector<std::string> paths) {
                           if (!paths.empty()) enqueue_paths(*incoming, *emitter, paths, "open");
                         });
}

void import_folder_dialog(AppServices& app) {
  AppServices* services = &app;
  app.dialogs.pick_folder(kImportFolderTitle, [services](std::optional<std::string> folder) {
    if (folder) start_folder_import(*services, std::move(*folder));
  });
}

void start_folder_import(AppServices& app, std::string folder) {
  Incoming* incoming = &app.incoming;
  shell::Emitter* emitter = &app.emitter;
  shell::Workers* workers = &app.workers;
  try {
    // A scan still running when the program closes is given up.
    app.workers.start([incoming, emitter, workers, folder = std::move(folder)] {
      std::vector<std::string> found =
          scan_folder(folder, [workers] { return workers->stopping(); });
      if (!found.empty() && !workers->stopping()) enqueue_paths(*incoming, *emitter, found, "open");
    });
  } catch (const std::system_error&) {
    std::fputs("unable to start the folder import thread\n", stderr);
    std::abort();
  }
}

void on_second_instance(AppServices& app, const std::vector<std::string>& args,
                        const std::string& cwd) {
  on_second_instance(app.incoming, app.emitter, args, cwd);
}

void setup_intake(AppServices& app, const std::vector<std::string>& argv,
                  const std::optional<std::string>& app_data_folder) {
  std::vector<std::string> files = launch_file_args(argv, 1);
  if (!files.empty()) enqueue_paths(app.incoming, app.emitter, files, "open");
  restore_watch_folder(app.watch, app_data_folder);
  // Started only now, so its first poll already sees the restored folder's
  // files as known.
  start_watch_thread(app);
}

}  // namespace quorvial::incoming
