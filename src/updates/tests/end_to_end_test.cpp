// The installed program updates itself: a copy of updates_test_program in a
// temporary folder checks the loopback server, replaces its own file with
// the signed package and execs it; the package is a tiny program that
// records that it ran.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "src/updates/self_update.hpp"
#include "src/updates/tests/support.hpp"

namespace quorvial::updates {
namespace {

using namespace testing;

// One installed copy in a folder of its own. The folder comes first because the paths below are
// built from it, and original keeps the bytes from before any update.
struct Program {
  TempDir dir;
  std::string exe = dir / "quorvial";
  std::string marker = dir / "new-version-ran";
  std::string log = dir / "program.log";
  std::string plugins = dir / "plugins.json";
  std::string original;

  Program() {
    std::filesystem::copy_file(QUORVIAL_UPDATES_TEST_PROGRAM, exe);
    ::chmod(exe.c_str(), 0755);
    original = read_file(exe);
  }
  // The marker's path travels in the environment, which survives exec, so the package's script can
  // still read it after it has replaced the program.
  int run(const std::string& mode, const std::string& answer) {
    ::setenv("QUORVIAL_TEST_MARKER", marker.c_str(), 1);
    return run_program({exe, mode, plugins, shared_server().ca_file(), answer, log},
                       std::chrono::seconds(60));
  }
  std::string logged() { return read_file(log); }
};

// The release offered to the tests here, signed with a key made for this run. The key folder is
// declared before the key that is written into it.
struct Published {
  TempDir keys;
  TestKey key = make_test_key(keys, "release");
  std::string endpoint;
  std::string package_path = "/e2e/quorvial-0.10.0";
  Published();
};

// Published on first use and shared from then on, so every test sees the same key and package.
Published& published() {
  static Published p;
  return p;
}

Published::Published() {
  Published& p = *this;
  ReleaseServer& server = shared_server();
  std::string file = server.root() + p.package_path;
  // The script records its version and $0, the path it was started from. That is how the test can
  // tell that the new version ran from the old program's place.
  write_file(file, "#!/bin/sh\necho \"0.10.0 $0\" > \"$QUORVIAL_TEST_MARKER\"\n");
  // The package has to be written before this, as the signature covers its bytes.
  std::string signature = sign_file(p.key, file);
  nlohmann::json release = {
      {"version", "0.10.0"},
      {"notes", "\n\nFaster import.\n"},
      {"platforms",
       {{platform_key(), {{"url", server.url(p.package_path)}, {"signature", signature}}}}}};
  write_file(server.root() + "/e2e/latest.json", release.dump());
  p.endpoint = server.url("/e2e/latest.json");
}

// The server's request list is shared between tests, so callers compare the count before and after
// instead of expecting a fixed number.
int package_requests() {
  int count = 0;
  for (const std::string& path : shared_server().requests())
    count += path == published().package_path;
  return count;
}

// Names no target, so the program has to work out for itself which file to replace.
std::string keyed_plugins() {
  return nlohmann::json{
      {"updater", {{"pubkey", published().key.public_line()}, {"endpoint", published().endpoint}}}}
      .dump();
}

TEST(EndToEnd, InstallAndRestartReplacesTheProgramAndStartsTheNewVersion) {
  Program program;
  write_file(program.plugins, keyed_plugins());
  EXPECT_EQ(program.run("menu", "install"), 0);
  // No "done" line: the process was replaced before main could write it. The exit status above is
  // therefore that of the installed script.
  EXPECT_EQ(program.logged(), "message\tUpdate available\nbefore_restart\n");
  // The new version ran in place of the old process, from the same path.
  EXPECT_EQ(read_file(program.marker), "0.10.0 " + program.exe + "\n");
  EXPECT_EQ(read_file(program.exe), read_file(shared_server().root() + published().package_path));
  // The exact listing also shows that no partly downloaded file stays beside the program.
  EXPECT_EQ(
      list_dir(program.dir.path.string()),
      (std::vector<std::string>{"new-version-ran", "plugins.json", "program.log", "quorvial"}));
}

TEST(EndToEnd, LaterDownloadsNothing) {
  Program program;
  write_file(program.plugins, keyed_plugins());
  int before = package_requests();
  EXPECT_EQ(program.run("menu", "later"), 0);
  // "done" means that the old process carried on to the end of main, with before_restart never
  // run.
  EXPECT_EQ(program.logged(), "message\tUpdate available\ndone\n");
  EXPECT_EQ(package_requests(), before);
  EXPECT_EQ(read_file(program.exe), program.original);
  EXPECT_FALSE(std::filesystem::exists(program.marker));
}

TEST(EndToEnd, TheStartUpCheckOffersTheUpdateToo) {
  Program program;
  write_file(program.plugins, keyed_plugins());
  EXPECT_EQ(program.run("startup", "later"), 0);
  EXPECT_EQ(program.logged(), "message\tUpdate available\ndone\n");
}

TEST(EndToEnd, WithoutAKeyTheMenuOpensTheDownloadPageAndStartUpChecksNothing) {
  Program program;
  // The endpoint is the working one, so it is the blank key alone that stops the check.
  write_file(
      program.plugins,
      nlohmann::json{{"updater", {{"pubkey", " "}, {"endpoint", published().endpoint}}}}.dump());
  std::size_t before = shared_server().requests().size();
  EXPECT_EQ(program.run("menu", "install"), 0);
  EXPECT_EQ(program.run("startup", "install"), 0);
  // Both runs append to one log: the menu run writes the opened address and "done", the start-up
  // run only "done".
  EXPECT_EQ(program.logged(), "open\thttps://quorvial.com/download\ndone\ndone\n");
  // Counts every request, not just those for the package: without a key not even the release
  // description is fetched.
  EXPECT_EQ(shared_server().requests().size(), before);
  EXPECT_EQ(read_file(program.exe), program.original);
}

}  // namespace
}  // namespace quorvial::updates
