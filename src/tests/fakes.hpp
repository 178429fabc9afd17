#pragma once
// Recording stand-ins for the platform services.
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "src/app/intake.hpp"
#include "src/shell/services.hpp"

namespace quorvial::testing {

struct FakeEmitter : shell::Emitter {
  std::vector<std::string> events;
  void emit(const std::string& event) override { events.push_back(event); }
};

struct FakeOpener : shell::Opener {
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
    done(std::nullopt);
  }
  void message(const std::string& title, const std::string&, shell::MessageKind,
               std::vector<std::string>, std::function<void(std::optional<std::size_t>)> done) override {
    ++opened;
    titles.push_back(title);
    done(std::nullopt);
  }
};

// Records what start-up asks of the queue and the watched folder.
struct FakeIntake : app::Intake {
  incoming::AppServices& services() override { std::abort(); }  // set-up never dispatches
  void enqueue_open(const std::vector<std::string>& paths) override {
    calls.push_back("enqueue:" + std::to_string(paths.size()));
    queued.insert(queued.end(), paths.begin(), paths.end());
  }
  void set_settings_file(const std::string& path) override {
    calls.push_back("settings");
    settings_file = path;
  }
  void set_watch_folder(const std::string& folder) override {
    calls.push_back("watch");
    watched = folder;
  }
  void start_watch_loop() override { calls.push_back("loop"); }

  std::vector<std::string> calls;
  std::vector<std::string> queued;
  std::optional<std::string> settings_file;
  std::optional<std::string> watched;
};

}  // namespace quorvial::testing
