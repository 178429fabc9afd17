#pragma once
// The small interface between the program's logic (src/app, src/incoming,
// src/updates) and the platform layer. The GTK/WebKitGTK implementation
// lives beside this file; tests use fakes. Nothing here includes GTK.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvial::shell {

// Sends a host event ("quorvial://incoming", "quorvial://load-demo") with a
// null payload to the page. Safe to call from any thread.
class Emitter {
 public:
  virtual ~Emitter() = default;
  virtual void emit(const std::string& event) = 0;
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

enum class MessageKind { Info, Warning, Error };

// Native dialogs. Each opens without blocking the caller; its callback runs
// on a thread of its own (so blocking work such as a write or a folder scan
// may happen there). Safe to call from the UI thread.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void pick_files(const std::string& title, std::optional<FileFilter> filter,
                          std::function<void(std::vector<std::string> paths)> done) = 0;
  virtual void pick_folder(const std::string& title,
                           std::function<void(std::optional<std::string> path)> done) = 0;
  // Only local paths are answered; overwriting an existing file is confirmed.
  virtual void save_file(const std::string& suggested_name, std::optional<FileFilter> filter,
                         std::function<void(std::optional<std::string> path)> done) = 0;
  // A message with custom buttons; `done` receives the index of the button
  // chosen, or nullopt when the dialog was dismissed.
  virtual void message(const std::string& title, const std::string& text, MessageKind kind,
                       std::vector<std::string> buttons,
                       std::function<void(std::optional<std::size_t> button)> done) = 0;
};

// Opens an address in the user's browser; never through a shell.
class Opener {
 public:
  virtual ~Opener() = default;
  virtual void open_url(const std::string& url) = 0;
};

// One page command as the IPC router hands it to the dispatcher.
struct CommandCall {
  std::string name;
  bool raw_body = false;  // true: `body` is raw bytes; false: `body` is JSON text
  std::string body;
  std::map<std::string, std::string> headers;  // header names lower-cased
};

struct CommandReply {
  enum class Kind { Json, Bytes, Error } kind = Kind::Json;
  std::string body;  // JSON text, raw bytes, or the error message
  static CommandReply json(std::string text) { return {Kind::Json, std::move(text)}; }
  static CommandReply bytes(std::string data) { return {Kind::Bytes, std::move(data)}; }
  static CommandReply error(std::string message) { return {Kind::Error, std::move(message)}; }
};

// Answers a call exactly once, possibly later and from another thread.
using Responder = std::function<void(CommandReply)>;

}  // namespace quorvial::shell
