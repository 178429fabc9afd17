/*
 * Drives the intake queue with real files in temporary folders and watches it through a Host's
 * fakes. Paths go in through enqueue_paths, records come out through take_incoming, and contents
 * come back through read_incoming. The tests pin down that the pending records and the readable
 * paths are separate state: queueing adds to both, taking empties the first, and one read, even a
 * failed one, uses up the second. The launch tests check how command-line arguments are filtered
 * and that a second launch feeds the same queue.
 */
#include "src/incoming/incoming.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "src/incoming/tests/helpers.hpp"

namespace quorvial::incoming {
namespace {

using testing::Host;
using testing::TempDir;

// Fills the queue with `n` records of one small file.
void fill(Host& host, const std::string& file, std::size_t n) {
  // Repeating one path works because the queue keeps duplicates as separate records. It is a
  // single call, so it emits a single event however large `n` is.
  enqueue_paths(host.incoming, host.emitter, std::vector<std::string>(n, file), "open");
}

TEST(IncomingQueue, CapOf500) {
  TempDir dir;
  std::string filler = testing::write(dir / "filler.835", "x");
  std::vector<std::string> three = {testing::write(dir / "a.835", "a"),
                                    testing::write(dir / "b.835", "b"),
                                    testing::write(dir / "c.835", "c")};
  Host host;
  // Leaves exactly one free place, so the next call has to be cut in the middle of its list.
  fill(host, filler, 499);
  ASSERT_EQ(testing::pending_count(host.incoming), 499u);
  // Counted after the fill, whose own event must not be mixed up with those of the calls below.
  std::size_t events = host.emitter.count();

  // Three offered, one place left: 499 + 1 = 500, so a.835 goes in and b.835 and c.835 are
  // dropped. The partly accepted call still emits its one event.
  enqueue_paths(host.incoming, host.emitter, three, "open");
  EXPECT_EQ(testing::pending_count(host.incoming), 500u);
  EXPECT_EQ(testing::pending_paths(host.incoming).back(), three[0]);
  EXPECT_EQ(host.emitter.count(), events + 1);

  enqueue_paths(host.incoming, host.emitter, three, "open");
  EXPECT_EQ(testing::pending_count(host.incoming), 500u);
  EXPECT_EQ(host.emitter.count(), events + 1) << "a full queue emits nothing";
  // Dropped paths were never made readable.
  EXPECT_TRUE(std::holds_alternative<Failure>(read_incoming(host.incoming, three[1])));

  // One call longer than the cap queues only up to it.
  Host fresh;
  fill(fresh, filler, 600);
  EXPECT_EQ(testing::pending_count(fresh.incoming), 500u);
  EXPECT_EQ(fresh.emitter.events(), std::vector<std::string>{"quorvial://incoming"});
}

TEST(IncomingQueue, WhatIsQueuedAndWhatIsSkipped) {
  TempDir dir;
  // The limit is 200 * 1024 * 1024 = 209,715,200 bytes and is inclusive; the file after this one
  // is a single byte over it.
  std::string exact = testing::sparse(dir / "exact.835", 209'715'200);
  std::string over = testing::sparse(dir / "over.835", 209'715'201);
  std::string empty = testing::write(dir / "empty.835", "");
  std::string target = testing::write(dir / "real/target.835", "ST*835");
  std::string link = testing::symlink(target, dir / "link.835");
  // A relative link target is resolved from the folder holding the link, not from the working
  // directory.
  std::string relative_link = testing::symlink("real/../real/target.835", dir / "rel.835");
  std::string dangling = testing::symlink(dir / "gone.835", dir / "dangling.835");
  // Opening a FIFO for reading normally blocks until a writer appears, so a queue that failed to
  // skip it could hang here instead of failing.
  std::string pipe = testing::fifo(dir / "pipe.835");
  std::string folder = dir / "real";
  std::string missing = dir / "missing.835";

  // `queued_as` is the resolved path the record must carry; nullopt means the path must be
  // skipped.
  struct Case {
    std::string path;
    std::optional<std::string> queued_as;
  };
  const std::vector<Case> cases = {
      {exact, exact},           {over, std::nullopt},
      {empty, empty},           {link, target},
      {relative_link, target},  {dir.path() + "/real/./../real/target.835", target},
      {dangling, std::nullopt}, {pipe, std::nullopt},
      {folder, std::nullopt},   {missing, std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    // A new Host for each case, so the event count starts at zero and can be compared with exactly
    // 1 or 0.
    Host host;
    enqueue_paths(host.incoming, host.emitter, {c.path}, "watch");
    std::vector<IncomingFile> taken = take_incoming(host.incoming);
    if (c.queued_as) {
      ASSERT_EQ(taken.size(), 1u) << c.path;
      EXPECT_EQ(taken[0].path, *c.queued_as);
      // The name follows the resolved path too: link.835 is listed as target.835.
      EXPECT_EQ(taken[0].name, final_component(*c.queued_as));
      EXPECT_EQ(taken[0].source, "watch");
      EXPECT_EQ(host.emitter.count(), 1u);
    } else {
      EXPECT_TRUE(taken.empty()) << c.path;
      EXPECT_EQ(host.emitter.count(), 0u) << "nothing queued, no event: " << c.path;
    }
  }
}

TEST(IncomingQueue, TakeEmptiesTheQueueAndAnswersJsonInKeyOrder) {
  TempDir dir;
  // The quotes in the name force the JSON text to escape them.
  std::string a = testing::write(dir / "a \"q\".835", "a");
  Host host;
  EXPECT_EQ(incoming_json(take_incoming(host.incoming)), "[]");
  enqueue_paths(host.incoming, host.emitter, {a}, "open");
  std::string json = incoming_json(take_incoming(host.incoming));
  // ordered_json keeps the order of insertion; plain nlohmann::json would sort the keys and put
  // "name" before "path".
  EXPECT_EQ(json, nlohmann::ordered_json::array(
                      {{{"path", a}, {"name", "a \"q\".835"}, {"source", "open"}}})
                      .dump());
  // Offset 2 is right after the opening `[{`, so "path" is the first key and no whitespace is
  // written.
  EXPECT_EQ(json.find("\"path\""), 2u);
  EXPECT_LT(json.find("\"name\""), json.find("\"source\""));
  EXPECT_TRUE(take_incoming(host.incoming).empty());
}

TEST(IncomingQueue, EachQueuedPathIsReadableOnce) {
  TempDir dir;
  std::string file = testing::write(dir / "remit.835", "ISA*00~ST*835*0001~");
  std::string never = testing::write(dir / "never.835", "x");
  Host host;
  // Two records but only one permission: readable paths are not counted per record, so the second
  // read below is refused.
  enqueue_paths(host.incoming, host.emitter, {file, file}, "open");
  EXPECT_EQ(take_incoming(host.incoming).size(), 2u) << "queued twice: two records";

  Result<std::string> first = read_incoming(host.incoming, file);
  ASSERT_TRUE(std::holds_alternative<std::string>(first));
  EXPECT_EQ(std::get<std::string>(first), "ISA*00~ST*835*0001~");
  // A spent path, a file that was not queued, another spelling of the path and a relative path all
  // get the same message.
  for (const std::string& path :
       {file, never, dir.path() + "/./remit.835", std::string("relative.835")}) {
    Result<std::string> again = read_incoming(host.incoming, path);
    ASSERT_TRUE(std::holds_alternative<Failure>(again)) << path;
    EXPECT_EQ(std::get<Failure>(again).message, "not allowed") << path;
  }
}

TEST(IncomingQueue, TakingDoesNotRevokeAndRequeueingRestores) {
  TempDir dir;
  std::string file = testing::write(dir / "a.837", "bytes");
  Host host;
  enqueue_paths(host.incoming, host.emitter, {file}, "open");
  take_incoming(host.incoming);
  EXPECT_TRUE(std::holds_alternative<std::string>(read_incoming(host.incoming, file)));
  // The read above used up the permission; queueing the path again grants one more read.
  enqueue_paths(host.incoming, host.emitter, {file}, "open");
  EXPECT_TRUE(std::holds_alternative<std::string>(read_incoming(host.incoming, file)));
}

TEST(IncomingQueue, ReadFailuresUseUpThePermission) {
  TempDir dir;
  std::string deleted = testing::write(dir / "deleted.835", "x");
  std::string grown = testing::write(dir / "grown.835", "x");
  std::string replaced = testing::write(dir / "replaced.835", "x");
  Host host;
  enqueue_paths(host.incoming, host.emitter, {deleted, grown, replaced}, "open");

  // All three files passed the checks when queued and change only afterwards, so the read has to
  // check for itself again.
  std::filesystem::remove(deleted);
  testing::sparse(grown, 209'715'201);
  // The regular file must go first, because mkfifo fails on a path that exists.
  std::filesystem::remove(replaced);
  testing::fifo(replaced);

  struct Case {
    std::string path, message;
  };
  for (const Case& c :
       {Case{deleted, "No such file or directory"}, Case{grown, "file is larger than 200 MiB"},
        Case{replaced, "not a regular file"}}) {
    Result<std::string> r = read_incoming(host.incoming, c.path);
    ASSERT_TRUE(std::holds_alternative<Failure>(r)) << c.path;
    EXPECT_EQ(std::get<Failure>(r).message, c.message);
    // An ordinary small file is put back under the same name, so the second refusal can only come
    // from the spent permission and not from the state of the file.
    testing::write(c.path + ".tmp", "back");
    std::filesystem::remove(c.path);
    std::filesystem::rename(c.path + ".tmp", c.path);
    EXPECT_EQ(std::get<Failure>(read_incoming(host.incoming, c.path)).message, "not allowed")
        << c.path;
  }
}

TEST(IncomingQueue, ExactLimitIsReadable) {
  TempDir dir;
  std::string exact = testing::sparse(dir / "exact.835", 209'715'200);
  Host host;
  enqueue_paths(host.incoming, host.emitter, {exact}, "open");
  Result<std::string> r = read_incoming(host.incoming, exact);
  ASSERT_TRUE(std::holds_alternative<std::string>(r));
  // Comparing the size shows that the read returned the whole file and did not stop short of the
  // limit.
  EXPECT_EQ(std::get<std::string>(r).size(), 209'715'200u);
}

TEST(IncomingQueue, NonUtf8NameIsQueuedReplacedAndNeverReadable) {
  TempDir dir;
  // The byte E9 followed by a dot is not valid UTF-8, though Linux file systems generally accept
  // it in a name.
  std::string native = dir / "caf\xE9.835";
  testing::write(native, "x");
  Host host;
  enqueue_paths(host.incoming, host.emitter, {native}, "open");
  std::vector<IncomingFile> taken = take_incoming(host.incoming);
  ASSERT_EQ(taken.size(), 1u);
  // EF BF BD is U+FFFD, the replacement character, standing in for the one bad byte.
  EXPECT_EQ(taken[0].name, "caf\xEF\xBF\xBD.835");
  EXPECT_EQ(taken[0].path, dir / "caf\xEF\xBF\xBD.835");
  // nlohmann's parser rejects invalid UTF-8, so this would throw if the raw byte had reached the
  // JSON.
  EXPECT_NO_THROW(nlohmann::json::parse(incoming_json(taken)));
  // The replaced text no longer names the file on disk, so it must not work as a readable path
  // either.
  EXPECT_EQ(std::get<Failure>(read_incoming(host.incoming, taken[0].path)).message, "not allowed");
}

TEST(LaunchArgs, KeepsExistingRegularFilesInOrder) {
  TempDir dir;
  std::string a = testing::write(dir / "a.835", "a");
  std::string b = testing::write(dir / "b.835", "b");
  std::string dash = testing::write(dir / "-A", "dash");
  std::string link = testing::symlink(a, dir / "link.835");
  std::string folder_link = testing::symlink(dir.path(), dir / "folder-link");
  std::string pipe = testing::fifo(dir / "pipe");
  const std::vector<std::string> args = {"prog", "-v", a,    dir / "missing", dir.path(),
                                         b,      "-A", link, folder_link,     pipe,
                                         "",     "--", "-"};
  // Index 1 skips the program name. Of the rest only a, b and the link to a file survive;
  // enqueue_paths would resolve that link, but this step does not.
  EXPECT_EQ(launch_file_args(args, 1), (std::vector<std::string>{a, b, link}))
      << "links are kept as written";
  // With the folder as base, "-A" does name an existing file, yet the leading dash still makes it
  // a switch.
  EXPECT_TRUE(launch_file_args({"prog", "-A"}, 1, dir.path()).empty()) << dash << " exists";
  EXPECT_EQ(launch_file_args({"prog", "a.835"}, 1, dir.path()), std::vector<std::string>{a});
  EXPECT_TRUE(launch_file_args({"prog"}, 1).empty());
  EXPECT_TRUE(launch_file_args({}, 1).empty());
}

TEST(SecondInstance, RelativeArgumentsMeanTheSecondLaunchsDirectory) {
  TempDir ours, theirs;
  // Both folders hold a remit.835 with different content, so resolving against the wrong directory
  // would find a file and be noticed by its path and bytes.
  testing::write(ours / "remit.835", "ours");
  std::string their_file = testing::write(theirs / "remit.835", "theirs");
  std::string absolute = testing::write(ours / "abs.837", "abs");
  // The working directory belongs to the whole process, so it is restored right after the call,
  // before the ASSERT below can leave the test early.
  std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(ours.path());

  Host host;
  // Five arguments follow the program name; the switch, the missing file and the folder "." drop
  // out, leaving two in their given order.
  on_second_instance(host.app, {"quorvial", "remit.835", "-x", absolute, "missing.835", "."},
                     theirs.path());
  std::filesystem::current_path(saved);

  std::vector<IncomingFile> taken = take_incoming(host.incoming);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].path, their_file);
  EXPECT_EQ(taken[0].source, "open");
  EXPECT_EQ(taken[1].path, absolute);
  EXPECT_EQ(testing::read(their_file), "theirs");
  EXPECT_EQ(std::get<std::string>(read_incoming(host.incoming, their_file)), "theirs");
}

TEST(SecondInstance, SwitchesAndFoldersQueueNothing) {
  TempDir dir;
  Host host;
  on_second_instance(host.app, {"quorvial", "-x"}, dir.path());
  // The folder is given once as an absolute path and once as ".", and neither is expanded into the
  // files it holds.
  on_second_instance(host.app, {"quorvial", dir.path(), "."}, dir.path());
  on_second_instance(host.app, {"quorvial"}, "");
  EXPECT_TRUE(take_incoming(host.incoming).empty());
  EXPECT_EQ(host.emitter.count(), 0u);
}

TEST(PathText, FinalComponentAndLossyText) {
  EXPECT_EQ(final_component("/a/b.835"), "b.835");
  EXPECT_EQ(final_component("/a/b/"), "b");
  // The root, an empty path and one ending in ".." have no usable last component, so "file" stands
  // in.
  EXPECT_EQ(final_component("/"), "file");
  EXPECT_EQ(final_component(""), "file");
  EXPECT_EQ(final_component("/a/.."), "file");
  EXPECT_EQ(path_text("/ok/\xC3\xA9"), "/ok/\xC3\xA9");
  // FF never occurs in UTF-8 and C3 lacks its continuation byte; each is replaced separately,
  // giving two replacement characters.
  EXPECT_EQ(path_text("/\xFF\xC3"), "/\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace quorvial::incoming
