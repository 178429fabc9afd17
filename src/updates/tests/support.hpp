#pragma once
// Temporary folders, child processes, the loopback release server, test
// keys and recording fakes for the update tests.
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "src/shell/services.hpp"
#include "src/tests/fakes.hpp"
#include "src/tests/temp_dir.hpp"

namespace quorvial::updates::testing {

using quorvial::testing::TempDir;  // from the host tests

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);
std::vector<std::string> list_dir(const std::string& path);

// Runs a program (no shell) and returns its exit status; kills it when it
// runs longer than `timeout`. Output goes to the test's own.
int run_program(const std::vector<std::string>& argv,
                std::chrono::seconds timeout = std::chrono::seconds(60));
// The same with its output thrown away (tools that talk a lot).
int run_quietly(const std::vector<std::string>& argv);

// A minisign key pair made by the minisign tool for this test run only.
struct TestKey {
  std::string public_file;  // the two-line .pub file
  std::string secret_file;
  std::string public_line() const;  // the base64 line
};
TestKey make_test_key(const TempDir& dir, const std::string& name);
// The .minisig text for `file`; `legacy` gives the plain "Ed" form.
std::string sign_file(const TestKey& key, const std::string& file, bool legacy = false,
                      const std::string& trusted_comment = "quorvial test package");

// The loopback HTTPS server (release_server.py) with a certificate made
// for this run; only these tests trust it (CURLOPT_CAINFO).
class ReleaseServer {
 public:
  ReleaseServer();
  ~ReleaseServer();
  ReleaseServer(const ReleaseServer&) = delete;
  ReleaseServer& operator=(const ReleaseServer&) = delete;

  const std::string& root() const { return root_path_; }
  const std::string& ca_file() const { return ca_file_; }
  std::string url(const std::string& path) const;  // path starting with "/"
  // The request paths logged so far.
  std::vector<std::string> requests() const;

 private:
  void stop();
  TempDir keys_;
  TempDir root_;
  std::string root_path_;
  std::string ca_file_;
  std::string log_file_;
  int pid_ = -1;
  int stdin_fd_ = -1;
  int port_ = 0;
};

// One server for the whole test run, started on first use.
ReleaseServer& shared_server();

struct Shown {
  std::string title;
  std::string text;
  std::vector<std::string> buttons;
};

// Records every message and answers it at once: a dialog with buttons gets
// `choice`, a plain message is closed.
struct FakeDialogs : shell::Dialogs {
  std::mutex lock;
  std::vector<Shown> shown;
  std::optional<std::size_t> choice;
  void pick_files(const std::string&, std::optional<shell::FileFilter>,
                  std::function<void(std::vector<std::string>)> done) override {
    done({});
  }
  void pick_folder(const std::string&,
                   std::function<void(std::optional<std::string>)> done) override {
    done(std::nullopt);
  }
  void save_file(const std::string&, std::optional<shell::FileFilter>,
                 std::function<void(std::optional<std::string>)> done) override {
    done(std::nullopt);
  }
  void message(const std::string& title, const std::string& text, shell::MessageKind,
               std::vector<std::string> buttons,
               std::function<void(std::optional<std::size_t>)> done) override {
    std::optional<std::size_t> answer;
    {
      std::lock_guard<std::mutex> guard(lock);
      shown.push_back({title, text, buttons});
      if (!buttons.empty()) answer = choice;
    }
    done(answer);
  }
  std::vector<std::string> titles() {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<std::string> out;
    for (const Shown& s : shown) out.push_back(s.title);
    return out;
  }
};

using quorvial::testing::FakeOpener;

}  // namespace quorvial::updates::testing
