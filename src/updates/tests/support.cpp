/*
 * Runs real child processes for the update tests: minisign for keys and signatures, openssl for a
 * certificate and a Python script as HTTPS server. Short-lived tools go through spawn and then
 * wait_for, which bounds their run time and collects their exit status. ReleaseServer keeps its
 * certificate, private key and request log in one temporary folder and the served tree in another.
 * It learns its port from the child's standard output and holds the child's standard input open
 * until stop().
 */
#include "src/updates/tests/support.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace quorvial::updates::testing {
namespace {

// `argv` needs at least the program name, which is looked up in PATH. The pointers handed over
// refer to the caller's strings, so no argument text is copied here. The caller must reap the
// returned pid.
pid_t spawn(const std::vector<std::string>& argv, posix_spawn_file_actions_t* actions) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], actions, nullptr, args.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + argv[0]);
  }
  return pid;
}

// Waits for `pid` at most `timeout`; kills it after that. Returns the exit
// status, or -1 when it had to be killed or died of a signal.
int wait_for(pid_t pid, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    // WNOHANG returns 0 while the child still runs, which lets the loop reach the deadline check
    // instead of blocking.
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0) return -1;
    // After SIGKILL the second, blocking waitpid reaps the child, so no zombie is left behind.
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string source_dir() {
  return QUORVIAL_SOURCE_DIR;
}

}  // namespace

// A file that cannot be opened reads as an empty string, not as an error.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> list_dir(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no defined order; sorting lets tests compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

int run_program(const std::vector<std::string>& argv, std::chrono::seconds timeout) {
  pid_t pid = spawn(argv, nullptr);
  return wait_for(pid, timeout);
}

int run_quietly(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The redirections take effect in the child only; the test's own output stays as it is.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = spawn(argv, &actions);
  posix_spawn_file_actions_destroy(&actions);
  return wait_for(pid, std::chrono::seconds(60));
}

// The first getline drops the comment line, so the second leaves the key text in `line`.
std::string TestKey::public_line() const {
  std::istringstream in(read_file(public_file));
  std::string line;
  std::getline(in, line);  // untrusted comment
  std::getline(in, line);
  return line;
}

TestKey make_test_key(const TempDir& dir, const std::string& name) {
  TestKey key{dir / (name + ".pub"), dir / (name + ".key")};
  // -W leaves the secret key without a password, so neither this call nor later signing stops at a
  // prompt; -f overwrites an earlier pair of the same name.
  if (run_quietly({"minisign", "-G", "-f", "-W", "-p", key.public_file, "-s", key.secret_file}) !=
      0) {
    throw std::runtime_error("minisign -G failed");
  }
  return key;
}

// The signature is also left on disk beside the file: "a.zip" gives "a.zip.minisig".
std::string sign_file(const TestKey& key, const std::string& file, bool legacy,
                      const std::string& trusted_comment) {
  std::string sig = file + ".minisig";
  std::vector<std::string> argv = {"minisign", "-S", "-s", key.secret_file, "-m", file,
                                   "-x",       sig,  "-t", trusted_comment};
  if (legacy) argv.push_back("-l");
  if (run_quietly(argv) != 0) throw std::runtime_error("minisign -S failed");
  return read_file(sig);
}

ReleaseServer::ReleaseServer() {
  root_path_ = root_.path.string();
  ca_file_ = keys_ / "cert.pem";
  log_file_ = keys_ / "requests.log";
  write_file(log_file_, "");
  if (run_quietly({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                   "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", keys_ / "key.pem", "-out",
                   ca_file_, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                   "subjectAltName=IP:127.0.0.1"}) != 0) {
    throw std::runtime_error("openssl could not make the test certificate");
  }
  int in_pipe[2], out_pipe[2];
  // O_CLOEXEC keeps these ends out of other children. One that inherited the write end of the
  // server's input would hold it open, and the server would not see end of input. The dup2 actions
  // below give the server its own copies without the flag.
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  pid_ = spawn({"python3", source_dir() + "/src/updates/tests/release_server.py", "--root",
                root_path_, "--cert", ca_file_, "--key", keys_ / "key.pem", "--log", log_file_},
               &actions);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  stdin_fd_ = in_pipe[1];
  // The first line is the port; give the server ten seconds to start.
  std::string line;
  pollfd watch{out_pipe[0], POLLIN, 0};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    // Waiting in steps of 200 ms keeps the deadline checked. One read may bring only part of the
    // line, so pieces are appended until the newline arrives.
    if (::poll(&watch, 1, 200) > 0) {
      char buffer[64];
      ssize_t got = ::read(out_pipe[0], buffer, sizeof buffer);
      // Zero bytes means the server's output was closed, as when it exits early; this shows only
      // because the parent closed its own copy of the write end.
      if (got <= 0) break;
      line.append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(out_pipe[0]);
  // atoi stops at the newline, so "45123\n" gives 45123; an empty or non-numeric line gives 0 and
  // counts as a failed start.
  port_ = std::atoi(line.c_str());
  if (port_ <= 0) {
    // The destructor does not run when a constructor throws, so the child has to be ended here.
    stop();
    throw std::runtime_error("the release server did not start");
  }
}

ReleaseServer::~ReleaseServer() {
  stop();
}

void ReleaseServer::stop() {
  if (stdin_fd_ >= 0) ::close(stdin_fd_);  // the server ends on end of input
  stdin_fd_ = -1;
  // The guard matters: kill with -1 would signal every process the user may signal. Resetting both
  // members makes a second stop() do nothing.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    wait_for(pid_, std::chrono::seconds(5));
  }
  pid_ = -1;
}

std::string ReleaseServer::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> ReleaseServer::requests() const {
  std::vector<std::string> paths;
  // Keeps the text before the first space, so "/a.json 200" gives "/a.json"; a line without a
  // space is kept whole. Nothing here empties the log, so requests made by earlier tests of a
  // shared server stay in the list.
  std::istringstream in(read_file(log_file_));
  std::string line;
  while (std::getline(in, line)) paths.push_back(line.substr(0, line.find(' ')));
  return paths;
}

ReleaseServer& shared_server() {
  // If the constructor throws, the static stays uninitialised and the next call tries again.
  static ReleaseServer server;
  return server;
}

}  // namespace quorvial::updates::testing
