#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "src/incoming/incoming.hpp"
#include "src/tests/temp_dir.hpp"

namespace quorvial::incoming {
namespace {

using testing::TempDir;

TEST(LaunchFileArgs, KeepsExistingRegularFilesInOrder) {
  TempDir t;
  std::string a = t.file("a.835"), b = t.file("b.837"), dash = t.file("-A");
  std::filesystem::create_directory(t.path / "dir");
  std::filesystem::create_symlink(a, t / "link.835");
  std::filesystem::create_directory_symlink(t / "dir", t / "dirlink");
  std::filesystem::create_symlink(t / "gone", t / "dangling");
  ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0600), 0);

  std::vector<std::string> args = {
      "quorvial",     "-v",          a,          t / "missing",  t / "dir",     b, dash, "--", "",
      t / "link.835", t / "dirlink", t / "fifo", t / "dangling", "\xff\xfe.835"};
  // Links to files stay as written, not resolved; "-A" given by its full
  // path does not start with a dash and stays.
  std::vector<std::string> expected = {a, b, dash, t / "link.835"};
  EXPECT_EQ(launch_file_args(args, 1), expected);
}

TEST(LaunchFileArgs, DashNamesAreDroppedEvenWhenTheFileExists) {
  TempDir t;
  t.file("-A");
  std::string here = std::filesystem::current_path().string();
  std::filesystem::current_path(t.path);
  EXPECT_TRUE(launch_file_args({"quorvial", "-A"}, 1).empty());
  EXPECT_EQ(launch_file_args({"quorvial", "./-A"}, 1), std::vector<std::string>{"./-A"});
  std::filesystem::current_path(here);
}

TEST(LaunchFileArgs, ProgramPathAloneGivesNothing) {
  EXPECT_TRUE(launch_file_args({"quorvial"}, 1).empty());
  EXPECT_TRUE(launch_file_args({}, 1).empty());
}

TEST(LaunchFileArgs, SecondLaunchResolvesAgainstItsOwnDirectory) {
  TempDir t;
  std::filesystem::create_directory(t.path / "era");
  t.file("era/remit.835");
  // The running instance's directory holds no such file; the second
  // launch's does.
  std::vector<std::string> got =
      launch_file_args({"quorvial", "remit.835", "-x", "nope.835"}, 1, t / "era");
  EXPECT_EQ(got, std::vector<std::string>{t / "era/remit.835"});
  EXPECT_TRUE(launch_file_args({"quorvial", ""}, 1, t / "era").empty());
  // Absolute arguments are left as they are.
  EXPECT_EQ(launch_file_args({"quorvial", t / "era/remit.835"}, 1, "/"),
            std::vector<std::string>{t / "era/remit.835"});
}

}  // namespace
}  // namespace quorvial::incoming
