/*
 * Replaces the emitter, opener and dialogs with versions that only write down what they were
 * asked. Dialogs answer inside the call itself, so a test sets files or folder first and can read
 * the outcome as soon as the call returns.
 */
#pragma once
// Recording stand-ins for the platform services.
#include <mutex>
#include <string>
#include <vector>

#include "src/shell/services.hpp"

namespace quorvial::testing {

struct FakeEmitter : shell::Emitter {
  std::vector<std::string> events;
  void emit(const std::string& event) override { events.push_back(event); }
};

struct FakeOpener : shell::Opener {
  // Guards the append only; read urls once no call can still be running.
  std::mutex lock;
  std::vector<std::string> urls;
  void open_url(const std::string& url) override {
    std::lock_guard<std::mutex> guard(lock);
    urls.push_back(url);
  }
};

// Answers each dialog at once with the prepared result.
struct FakeDialogs : shell::Dialogs {
  std::vector<std::string> files;
  std::optional<std::string> folder;
  std::vector<std::string> titles;
  // Counts dialogs of each kind, whereas titles skips save_file, so zero here proves that none was
  // opened.
  int opened = 0;
  void pick_files(const std::string& title, std::optional<shell::FileFilter>,
                  std::function<void(std::vector<std::string>)> done) override {
    ++opened;
    titles.push_back(title);
    done(files);
  }
  void pick_folder(const std::string& title,
                   std::function<void(std::optional<std::string>)> done) override {
    ++opened;
    titles.push_back(title);
    done(folder);
  }
  void save_file(const std::string&, std::optional<shell::FileFilter>,
                 std::function<void(std::optional<std::string>)> done) override {
    ++opened;
    // An empty answer, the same as pick_folder gives while folder is unset.
    done(std::nullopt);
  }
  void message(const std::string& title, const std::string&, shell::MessageKind,
               std::vector<std::string>,
               std::function<void(std::optional<std::size_t>)> done) override {
    ++opened;
    titles.push_back(title);
    done(std::nullopt);
  }
};

}  // namespace quorvial::testing
