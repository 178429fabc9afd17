#include <gtest/gtest.h>
#include <sys/stat.h>

#include "src/app/setup.hpp"
#include "src/tests/fakes.hpp"
#include "src/tests/temp_dir.hpp"

namespace quorvial::app {
namespace {

using testing::TempDir;

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream b;
  b << in.rdbuf();
  return b.str();
}

TEST(RestoredWatchFolder, AcceptsOnlyAnExistingFolder) {
  TempDir t;
  std::filesystem::create_directory(t.path / "ERA");
  std::filesystem::create_directory(t.path / "with space");
  std::string era = t / "ERA";
  std::string file = t.file("notes.txt");
  struct Case {
    std::string content;
    std::optional<std::string> folder;
  };
  const Case cases[] = {
      {"  " + era + " \n", era},
      {"\u3000\t" + era + "\u2028\r\n", era},
      {era, era},
      {t / "with space", t / "with space"},
      {t / "gone", std::nullopt},
      {file, std::nullopt},
      {"", std::nullopt},
      {"  \n ", std::nullopt},
      {"\xff" + era, std::nullopt},
      {era + "\xc0\xaf", std::nullopt},
      // U+FEFF is no white space here: the text names no folder.
      {"\xef\xbb\xbf" + era, std::nullopt},
  };
  for (const Case& c : cases) {
    std::string settings = t.file("watch-folder.txt", c.content);
    EXPECT_EQ(restored_watch_folder(settings), c.folder) << c.content;
  }
  EXPECT_EQ(restored_watch_folder(t / "missing.txt"), std::nullopt);
  ASSERT_EQ(::mkfifo((t / "fifo.txt").c_str(), 0600), 0);
  EXPECT_EQ(restored_watch_folder(t / "fifo.txt"), std::nullopt);  // does not block
}

struct SetupFixture {
  TempDir t;
  testing::FakeIntake intake;
  std::vector<std::string> menus;
  int update_checks = 0;
  SetupEnv env(std::vector<std::string> argv, std::optional<std::string> data_folder,
               bool updates) {
    return SetupEnv{intake, std::move(argv), std::move(data_folder), updates,
                    [this](const std::vector<shell::Submenu>& bar, const shell::AboutInfo& about) {
                      menus.push_back(about.name + ":" + std::to_string(bar.size()));
                    },
                    [this] { ++update_checks; }};
  }
};

TEST(SetupApp, QueuesCommandLineFilesThenRestoresTheFolderThenStartsTheWatch) {
  SetupFixture f;
  std::string a = f.t.file("a.835"), b = f.t.file("b.835");
  std::filesystem::create_directory(f.t.path / "ERA");
  std::string settings = f.t.file("watch-folder.txt", "  " + (f.t / "ERA") + " \n");
  SetupEnv env = f.env({"quorvial", "--automation", a, f.t / "missing", b}, f.t.path.string(), false);
  setup_app(env);
  EXPECT_EQ(f.menus, std::vector<std::string>{"Quorvial:5"});
  EXPECT_EQ(f.intake.queued, (std::vector<std::string>{a, b}));
  EXPECT_EQ(f.intake.calls,
            (std::vector<std::string>{"enqueue:2", "settings", "watch", "loop"}));
  EXPECT_EQ(f.intake.settings_file, settings);
  EXPECT_EQ(f.intake.watched, f.t / "ERA");
  EXPECT_EQ(f.update_checks, 0);  // no update key: no start-up check
}

TEST(SetupApp, NothingToRestoreLeavesTheFileAlone) {
  SetupFixture f;
  std::string text = "  " + (f.t / "gone") + "\n";
  std::string settings = f.t.file("watch-folder.txt", text);
  SetupEnv env = f.env({"quorvial"}, f.t.path.string(), true);
  setup_app(env);
  // The settings path is recorded even so, and the file stays as it was.
  EXPECT_EQ(f.intake.calls, (std::vector<std::string>{"settings", "loop"}));
  EXPECT_EQ(f.intake.settings_file, settings);
  EXPECT_EQ(read(settings), text);
  EXPECT_EQ(f.update_checks, 1);
}

TEST(SetupApp, WithoutADataFolderNothingIsRecorded) {
  SetupFixture f;
  SetupEnv env = f.env({"quorvial"}, std::nullopt, false);
  setup_app(env);
  EXPECT_EQ(f.intake.calls, (std::vector<std::string>{"loop"}));
}

TEST(SetupApp, AMenuFailureEndsTheSetUp) {
  SetupFixture f;
  SetupEnv env = f.env({"quorvial", f.t.file("a.835")}, f.t.path.string(), false);
  env.set_menu = [](const std::vector<shell::Submenu>&, const shell::AboutInfo&) {
    throw std::runtime_error("no menu");
  };
  EXPECT_THROW(setup_app(env), std::runtime_error);
  EXPECT_TRUE(f.intake.calls.empty());
}

}  // namespace
}  // namespace quorvial::app
