/*
 * Exercises the watched folder from choosing it to queueing its files, using real temporary
 * folders. The polling tests call watch_poll by hand, so a change made between two calls plays the
 * part of a file arriving between two polls. The first poll that sees a new file only notes its
 * size, and a later one can return it. The loop and start-up tests go on to the queue that
 * take_incoming empties, while the remaining tests compare the watched folder and the settings
 * file after choosing, stopping and restoring.
 */
#include "src/incoming/watch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "src/incoming/tests/helpers.hpp"

namespace quorvial::incoming {
namespace {

using testing::Host;
using testing::TempDir;
using Names = std::vector<std::string>;

// The text begins with an ISA segment and passes the content test. Its length of 25 bytes matters
// where a test swaps in different text of the same size.
const std::string kRemit = "ISA*00~GS*HP~ST*835*0001~";

// Final components, sorted: the poll keeps the folder's listing order, which
// the file system chooses.
Names names(const std::vector<std::string>& paths) {
  Names out;
  for (const std::string& p : paths) out.push_back(final_component(p));
  std::sort(out.begin(), out.end());
  return out;
}

// Tells a missing file (none) from an empty one (""). The settings tests need the difference:
// stopping deletes the file, but an empty file that restores nothing has to stay.
std::optional<std::string> read_if_present(const std::string& path) {
  if (!std::filesystem::exists(path)) return std::nullopt;
  return testing::read(path);
}

TEST(WatchPoll, NewFilesAreQueuedOnceTheirSizeHolds) {
  TempDir dir;
  Watch watch;
  set_watch_folder(watch, dir.path());
  // The folder is empty when chosen, so known_files starts empty and the files written below count
  // as new.
  EXPECT_TRUE(watch_poll(watch).empty());

  testing::write(dir / "new.835", kRemit);
  testing::write(dir / "growing.837", "ST*837");
  testing::write(dir / "empty.999", "");
  EXPECT_EQ(names(watch_poll(watch)), Names{}) << "first sight: pending";
  // The size goes from 6 to 16 bytes, so the second poll finds a mismatch and notes 16 instead.
  // The third poll sees 16 again and returns the file.
  testing::write(dir / "growing.837", "ST*837*0001~more");
  EXPECT_EQ(names(watch_poll(watch)), Names{"new.835"});
  EXPECT_EQ(names(watch_poll(watch)), Names{"growing.837"}) << "queued once it held still";
  EXPECT_EQ(names(watch_poll(watch)), Names{}) << "known: never again while unchanged";

  // The size noted so far is 0, so the jump to 12 bytes costs one more poll before the file can be
  // returned.
  testing::write(dir / "empty.999", "ST*999*0001~");
  EXPECT_EQ(names(watch_poll(watch)), Names{});
  EXPECT_EQ(names(watch_poll(watch)), Names{"empty.999"}) << "a zero-byte file waits for content";
}

TEST(WatchPoll, FilesPresentWhenChosenCountOnlyWhenTheyChange) {
  TempDir dir;
  std::string resized = testing::write(dir / "resized.835", kRemit);
  std::string retimed = testing::write(dir / "retimed.835", kRemit);
  std::string restored = testing::write(dir / "restored.835", kRemit);
  std::string untouched = testing::write(dir / "untouched.835", kRemit);
  // Fixed times make the stamps repeatable: one file will differ by its time alone, and another
  // can be put back with exactly its old stamp.
  testing::set_mtime(retimed, 1'000'000);
  testing::set_mtime(restored, 2'000'000);
  Watch watch;
  set_watch_folder(watch, dir.path());
  EXPECT_TRUE(watch_poll(watch).empty());
  EXPECT_TRUE(watch_poll(watch).empty()) << "present when chosen: not queued";

  testing::write(resized, kRemit + "SE*2*0001~");
  testing::write(retimed, "ISA*11~GS*HP~ST*835*0002~");  // same size, new content
  // Both texts are 25 bytes long, so the new time is what makes this stamp differ from the known
  // one.
  testing::set_mtime(retimed, 1'000'500);
  std::filesystem::remove(restored);
  // The two changed files become pending here. The removed file keeps its entry in known_files,
  // because a poll adds to that map but takes nothing out.
  EXPECT_TRUE(watch_poll(watch).empty());
  testing::write(restored, kRemit);
  testing::set_mtime(restored, 2'000'000);  // copied back as it was
  // restored.835 matches its old entry in both size and time, so it is skipped before the pending
  // check.
  EXPECT_EQ(names(watch_poll(watch)), (Names{"resized.835", "retimed.835"}));
  EXPECT_TRUE(watch_poll(watch).empty());
}

TEST(WatchPoll, WhatTheWatchConsiders) {
  TempDir dir;
  Watch watch;
  set_watch_folder(watch, dir.path());
  // notes.txt has an extension that is watched but fails the content test, whereas claims.csv is
  // refused by its name alone.
  testing::write(dir / "notes.txt", "meeting notes, no header");
  testing::write(dir / "claims.csv", "claim,amount");
  // Name and content would both qualify, so this file stays out only because the listing does not
  // go into subfolders.
  testing::write(dir / "sub/deep.835", kRemit);
  testing::write(dir / ".hidden.835", kRemit);
  testing::write(dir / "elsewhere.txt.bak", kRemit);
  // The link, the pipe and the linked folder all carry a good extension. They are refused by
  // lstat's file type, which also means the pipe is never opened, where a read could block.
  testing::symlink(dir / "sub/deep.835", dir / "link.835");
  testing::fifo(dir / "pipe.835");
  testing::symlink(dir / "sub", dir / "folder.835");
  watch_poll(watch);
  EXPECT_EQ(names(watch_poll(watch)), Names{".hidden.835"});
  {
    std::lock_guard lock(watch.known_files.mutex);
    EXPECT_EQ(watch.known_files.value.count(dir / "notes.txt"), 1u) << "checked once, then known";
    // Refused entries never leave watch_entry, so they reach neither the pending nor the known
    // files.
    EXPECT_EQ(watch.known_files.value.count(dir / "claims.csv"), 0u);
    EXPECT_EQ(watch.known_files.value.count(dir / "link.835"), 0u);
  }
  EXPECT_TRUE(watch_poll(watch).empty());
  EXPECT_TRUE(watch_poll(watch).empty());
}

TEST(WatchPoll, AFolderThatVanishesAndReturns) {
  TempDir dir;
  std::string folder = dir / "ERA";
  std::string kept = testing::write(folder + "/kept.835", kRemit);
  Watch watch;
  set_watch_folder(watch, folder);
  testing::write(folder + "/new.835", kRemit);
  watch_poll(watch);  // new.835 pending
  // Renaming the folder leaves the sizes and times of its files alone, so their stamps still match
  // when it comes back.
  std::filesystem::rename(folder, dir / "away");
  EXPECT_TRUE(watch_poll(watch).empty());
  {
    std::lock_guard lock(watch.pending_sizes.mutex);
    EXPECT_TRUE(watch.pending_sizes.value.empty())
        << "an unlistable folder empties the pending files";
  }
  std::filesystem::rename(dir / "away", folder);
  // The pending sizes were lost while the folder was away, so new.835 is at first sight again and
  // needs one more poll.
  EXPECT_TRUE(watch_poll(watch).empty());
  EXPECT_EQ(names(watch_poll(watch)), Names{"new.835"}) << "kept.835 is known with the same stamp";
}

TEST(WatchPoll, NothingWatchedNothingDone) {
  Watch watch;
  EXPECT_TRUE(watch_poll(watch).empty());
  EXPECT_EQ(watch_get(watch), std::nullopt);
}

TEST(WatchLoop, QueuesStableFilesWithSourceWatch) {
  TempDir dir;
  Host host;
  set_watch_folder(host.watch, dir.path());
  int wakes = 0;
  // Each wake stands for the 4-second sleep; the script changes the folder
  // between polls.
  watch_loop(host.app, [&] {
    // The wait runs before each poll. Wake 1 polls an empty folder, wake 2 adds the file and its
    // poll notes the size, the poll after wake 3 queues it, the one after wake 4 finds nothing
    // new, and wake 5 returns false and ends the loop.
    ++wakes;
    if (wakes == 2) testing::write(dir / "remit.835", kRemit);
    if (wakes == 3) {
      EXPECT_TRUE(take_incoming(host.incoming).empty()) << "seen once: still pending";
    }
    return wakes <= 4;
  });
  std::vector<IncomingFile> taken = take_incoming(host.incoming);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].path, dir / "remit.835");
  EXPECT_EQ(taken[0].source, "watch");
  // Four polls ran but only one returned a batch, and empty batches are not passed on, so a single
  // event is expected.
  EXPECT_EQ(host.emitter.events(), std::vector<std::string>{"quorvial://incoming"});
}

TEST(WatchSet, ChoosingAndStopping) {
  TempDir dir, config;
  std::string era = dir / "ERA";
  std::filesystem::create_directories(era);
  std::string file = testing::write(dir / "file.835", kRemit);
  testing::symlink(era, dir / "shortcut");
  std::string settings = config / "com.quorvial.desktop/watch-folder.txt";
  Watch watch;
  // Nothing is restored, but the call records where the settings file belongs. Without that, the
  // choices below would write no file.
  restore_watch_folder(watch, config / "com.quorvial.desktop");
  ASSERT_EQ(read_if_present(settings), std::nullopt);

  struct Case {
    std::optional<std::string> path;
    std::optional<std::string> answer;  // none: "Choose an existing folder."
    std::optional<std::string> watched, settings_file;
  };
  // The cases share one Watch and run in order, so a refused path must leave the previous case's
  // folder and file in place. The last case, for example, still expects the folder chosen just
  // before it. Its explicit length of 5 keeps the zero byte and the "x" in the string.
  const std::vector<Case> cases = {
      {era, era, era, era},
      {"era", std::nullopt, era, era},
      {file, std::nullopt, era, era},
      {dir / "missing", std::nullopt, era, era},
      {"", std::string(), std::nullopt, std::nullopt},
      {dir / "./ERA/../ERA", era, era, era},
      {std::nullopt, std::string(), std::nullopt, std::nullopt},
      {dir / "shortcut", era, era, era},
      {dir.path() + "/", dir.path(), dir.path(), dir.path()},
      {std::string("ERA\0x", 5), std::nullopt, dir.path(), dir.path()},
  };
  for (const Case& c : cases) {
    Result<std::optional<std::string>> r = watch_set(watch, c.path);
    std::string label = c.path.value_or("(null)");
    if (c.answer) {
      ASSERT_TRUE(std::holds_alternative<std::optional<std::string>>(r)) << label;
      const auto& answer = std::get<std::optional<std::string>>(r);
      // An empty string in the table means success with no folder, while a missing answer means
      // failure.
      EXPECT_EQ(answer, c.answer->empty() ? std::nullopt : c.answer) << label;
    } else {
      ASSERT_TRUE(std::holds_alternative<Failure>(r)) << label;
      EXPECT_EQ(std::get<Failure>(r).message, "Choose an existing folder.");
    }
    EXPECT_EQ(watch_get(watch), c.watched) << label;
    EXPECT_EQ(read_if_present(settings), c.settings_file) << label;
  }
}

TEST(WatchSet, WithoutASettingsFileNothingIsWritten) {
  TempDir dir;
  Watch watch;
  // With no settings folder the call returns at once and settings_file stays none, so the choice
  // below lives only in memory.
  restore_watch_folder(watch, std::nullopt);
  EXPECT_TRUE(std::holds_alternative<std::optional<std::string>>(watch_set(watch, dir.path())));
  EXPECT_EQ(watch_get(watch), dir.path());
  std::lock_guard lock(watch.settings_file.mutex);
  EXPECT_EQ(watch.settings_file.value, std::nullopt);
}

TEST(WatchRestore, FromTheSettingsFile) {
  TempDir dir;
  std::string era = dir / "ERA";
  testing::write(era + "/old.835", kRemit);
  std::string file = testing::write(dir / "file.835", kRemit);
  struct Case {
    std::optional<std::string> content;  // none: no file
    std::optional<std::string> watched;
    std::optional<std::string> afterwards;  // the file's content afterwards
  };
  // U+0085 and U+3000 must be trimmed as white space, but a leading U+FEFF must stay and so spoil
  // the path.
  const std::string nel = "\xC2\x85", ideographic = "\xE3\x80\x80", bom = "\xEF\xBB\xBF";
  // Accepted content is written back trimmed. Refused content must survive byte for byte, so a
  // folder that is only absent for now can still be restored at a later start.
  const std::vector<Case> cases = {
      {"  " + era + " \n", era, era},
      {"\t" + nel + ideographic + era + "\r\n" + nel, era, era},
      {era, era, era},
      {bom + era, std::nullopt, bom + era},  // U+FEFF is not white space here
      {dir / "gone", std::nullopt, dir / "gone"},
      {file, std::nullopt, file},
      {"", std::nullopt, ""},
      {" \n ", std::nullopt, " \n "},
      {era + "\xFF", std::nullopt, era + "\xFF"},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each case gets its own settings folder and Watch, so no file or state carries over.
    TempDir config;
    std::string settings = config / "watch-folder.txt";
    if (c.content) testing::write(settings, *c.content);
    Watch watch;
    restore_watch_folder(watch, config.path());
    std::string label = c.content.value_or("(no file)");
    EXPECT_EQ(watch_get(watch), c.watched) << label;
    EXPECT_EQ(read_if_present(settings), c.afterwards) << label;
    {
      std::lock_guard lock(watch.settings_file.mutex);
      EXPECT_EQ(watch.settings_file.value, settings) << "recorded even when nothing is restored";
    }
    // Two polls are needed to prove this, since a file wrongly taken as new would only be pending
    // after the first.
    EXPECT_TRUE(watch_poll(watch).empty());
    EXPECT_TRUE(watch_poll(watch).empty()) << "the restored folder's files are not queued";
  }
}

TEST(WatchRestore, ALaterChoiceCreatesTheFileAndItsFolder) {
  TempDir dir, config;
  std::string app_data = config / "deeper/com.quorvial.desktop";
  Watch watch;
  restore_watch_folder(watch, app_data);
  // Restoring only records the path. The folders are created by the first choice that has
  // something to write.
  ASSERT_FALSE(std::filesystem::exists(app_data));
  watch_set(watch, dir.path());
  EXPECT_EQ(read_if_present(app_data + "/watch-folder.txt"), dir.path());
  watch_set(watch, std::string());
  EXPECT_FALSE(std::filesystem::exists(app_data + "/watch-folder.txt"));
  watch_set(watch, std::string());  // deleting a missing file is fine
}

// Puts an environment variable back when the test ends, even after a failed assertion. The name is
// kept as a pointer, so it must outlive the object, as a string literal does.
class Env {
 public:
  explicit Env(const char* name) : name_(name) {
    // The value is copied because a later setenv or unsetenv may invalidate the pointer from
    // getenv.
    if (const char* v = std::getenv(name)) saved_ = v;
  }
  ~Env() {
    // A variable that was unset before is removed again, not left as an empty string.
    if (saved_)
      ::setenv(name_, saved_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  void set(const char* value) {
    if (value)
      ::setenv(name_, value, 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(WatchRestore, RoamingFolder) {
  Env config("XDG_CONFIG_HOME"), home("HOME");
  struct Case {
    const char *config, *home;
    std::optional<std::string> folder;
  };
  // An empty or relative XDG_CONFIG_HOME counts as unset and falls back to HOME. With neither
  // variable there is no folder.
  const std::vector<Case> cases = {
      {"/cfg", "/home/me", "/cfg/com.quorvial.desktop"},
      {nullptr, "/home/me", "/home/me/.config/com.quorvial.desktop"},
      {"", "/home/me", "/home/me/.config/com.quorvial.desktop"},
      {"relative", "/home/me", "/home/me/.config/com.quorvial.desktop"},
      {nullptr, nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    config.set(c.config);
    home.set(c.home);
    EXPECT_EQ(roaming_app_data_folder(), c.folder);
  }
}

TEST(SetupIntake, CommandLineFilesThenTheRestoredFolder) {
  TempDir dir, config;
  std::string a = testing::write(dir / "a.835", kRemit);
  std::string b = testing::write(dir / "b.837", "ST*837");
  std::string era = dir / "ERA";
  // This file is there before the folder is restored, so it must not show up among the queued
  // files.
  testing::write(era + "/history.835", kRemit);
  testing::write(config / "watch-folder.txt", era + "\n");
  // The watch thread keeps running after the test: its state must outlive it.
  auto* host = new Host;
  // The program name, the option and the missing path yield no entry, and the two real files keep
  // their command-line order.
  setup_intake(host->app, {"quorvial", a, "-v", dir / "missing", b}, config.path());
  std::vector<IncomingFile> taken = take_incoming(host->incoming);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].path, a);
  EXPECT_EQ(taken[1].path, b);
  EXPECT_EQ(taken[1].source, "open");
  EXPECT_EQ(watch_get(host->watch), era);
  // The trailing newline is gone because an accepted folder is written back in its trimmed form.
  EXPECT_EQ(read_if_present(config / "watch-folder.txt"), era);
  // Stop watching so the leaked thread never touches the removed folders.
  watch_set(host->watch, std::nullopt);
}

}  // namespace
}  // namespace quorvial::incoming
