#pragma once
// Temporary folders, files and fake platform services for the intake tests.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/incoming/commands.hpp"
#include "src/incoming/incoming.hpp"
#include "src/incoming/watch.hpp"
#include "src/shell/services.hpp"

namespace quorvial::incoming::testing {

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quorvial-intake-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    // Canonical, so that paths compare equal to what realpath answers.
    path_ = std::filesystem::canonical(pattern).string();
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Writes `content` to `path`, creating parent folders.
inline std::string write(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  if (!content.empty() &&
      ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
    throw std::runtime_error("cannot write " + path);
  ::close(fd);
  return path;
}

// A sparse file of `size` bytes (zeros), so large sizes cost no disk.
inline std::string sparse(const std::string& path, off_t size) {
  write(path, "");
  int fd = ::open(path.c_str(), O_WRONLY);
  if (fd < 0 || ::ftruncate(fd, size) != 0) throw std::runtime_error("cannot size " + path);
  ::close(fd);
  return path;
}

inline std::string fifo(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  if (::mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("cannot make fifo " + path);
  return path;
}

inline std::string symlink(const std::string& target, const std::string& link) {
  std::filesystem::create_directories(std::filesystem::path(link).parent_path());
  std::filesystem::create_symlink(target, link);
  return link;
}

inline std::string read(const std::string& path) {
  Result<std::string> r = read_regular_file(path, kMaxFileBytes);
  if (auto* bytes = std::get_if<std::string>(&r)) return *bytes;
  throw std::runtime_error("cannot read " + path);
}

// Sets the last-write time to `seconds` past the epoch.
inline void set_mtime(const std::string& path, time_t seconds) {
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("utimensat");
}

class FakeEmitter : public shell::Emitter {
 public:
  void emit(const std::string& event) override {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
    changed_.notify_all();
  }
  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::size_t count() { return events().size(); }
  // Waits (bounded, so a broken build fails instead of hanging) for `n` events.
  bool wait_for(std::size_t n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return events_.size() >= n; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

// Records what each dialog was opened with and answers with preset results,
// calling the callback at once (as the real dialog's own thread would, later).
class FakeDialogs : public shell::Dialogs {
 public:
  struct Opened {
    std::string kind;  // "files", "folder", "save"
    std::string title_or_name;
    std::optional<shell::FileFilter> filter;
  };
  struct Message {
    std::string title, text;
    shell::MessageKind kind;
  };

  std::vector<std::string> files_answer;
  std::optional<std::string> folder_answer;
  std::optional<std::string> save_answer;

  // When set, answers wait in `later` until the test runs them, as a dialog
  // the user has not closed yet.
  bool defer = false;
  std::vector<std::function<void()>> later;

  std::vector<Opened> opened;
  std::vector<Message> messages;

  void pick_files(const std::string& title, std::optional<shell::FileFilter> filter,
                  std::function<void(std::vector<std::string>)> done) override {
    opened.push_back({"files", title, std::move(filter)});
    done(files_answer);
  }
  void pick_folder(const std::string& title,
                   std::function<void(std::optional<std::string>)> done) override {
    opened.push_back({"folder", title, std::nullopt});
    done(folder_answer);
  }
  void save_file(const std::string& name, std::optional<shell::FileFilter> filter,
                 std::function<void(std::optional<std::string>)> done) override {
    opened.push_back({"save", name, std::move(filter)});
    if (defer)
      later.push_back([done, answer = save_answer] { done(answer); });
    else
      done(save_answer);
  }
  void message(const std::string& title, const std::string& text, shell::MessageKind kind,
               std::vector<std::string>, std::function<void(std::optional<std::size_t>)>) override {
    messages.push_back({title, text, kind});
  }
};

// The answers to page commands, collected from whichever thread gives them
// (a file read is answered from a worker thread, after dispatch returned).
class Replies {
 public:
  shell::Responder responder() {
    std::shared_ptr<State> state = state_;
    return [state](shell::CommandReply reply) {
      std::lock_guard lock(state->mutex);
      state->replies.push_back(std::move(reply));
      state->changed.notify_all();
    };
  }
  // Waits (bounded, so a broken build fails instead of hanging) until `n`
  // answers have come, and returns all there are by then.
  std::vector<shell::CommandReply> wait_for(std::size_t n) {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait_for(lock, std::chrono::seconds(20),
                             [&] { return state_->replies.size() >= n; });
    return state_->replies;
  }
  std::size_t count() {
    std::lock_guard lock(state_->mutex);
    return state_->replies.size();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<shell::CommandReply> replies;
  };
  // Shared with the responders, which may outlive a test that gave up waiting.
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The shared state and fakes a test needs, wired together.
struct Host {
  FakeEmitter emitter;
  FakeDialogs dialogs;
  Incoming incoming;
  Watch watch;
  // Declared after what its threads use, so they are joined before it goes.
  shell::Workers workers;
  AppServices app{emitter, dialogs, incoming, watch, workers};
};

inline std::vector<std::string> pending_paths(Incoming& incoming) {
  std::lock_guard lock(incoming.pending_files.mutex);
  std::vector<std::string> out;
  for (const IncomingFile& f : incoming.pending_files.value) out.push_back(f.path);
  return out;
}

inline std::size_t pending_count(Incoming& incoming) {
  std::lock_guard lock(incoming.pending_files.mutex);
  return incoming.pending_files.value.size();
}

}  // namespace quorvial::incoming::testing
