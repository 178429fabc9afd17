// Run under ThreadSanitizer by scripts/suites/incoming-tsan.sh (filter
// "Concurrency.*"), so keep every test here about threads meeting.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <thread>

#include "src/incoming/tests/helpers.hpp"

namespace quorvial::incoming {
namespace {

using testing::Host;
using testing::TempDir;

std::vector<std::vector<std::string>> make_files(const TempDir& dir, int threads, int per_thread) {
  std::vector<std::vector<std::string>> files(threads);
  for (int t = 0; t < threads; ++t)
    for (int i = 0; i < per_thread; ++i)
      files[t].push_back(
          testing::write(dir / ("t" + std::to_string(t) + "-" + std::to_string(i) + ".835"), "x"));
  return files;
}

TEST(Concurrency, EnqueueFromManyThreadsLosesNothing) {
  TempDir dir;
  const int threads = 8, per_thread = 60;  // 480: below the cap
  auto files = make_files(dir, threads, per_thread);
  Host host;
  std::atomic<bool> done{false};
  std::vector<IncomingFile> taken;
  // The page drains while the files arrive.
  std::thread drain([&] {
    while (!done.load()) {
      for (IncomingFile& f : take_incoming(host.incoming)) taken.push_back(std::move(f));
      std::this_thread::yield();
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < threads; ++t)
    writers.emplace_back([&, t] {
      // Several small calls per thread, so that calls interleave.
      for (int i = 0; i < per_thread; i += 5)
        enqueue_paths(host.incoming, host.emitter,
                      std::vector<std::string>(files[t].begin() + i, files[t].begin() + i + 5),
                      "open");
    });
  for (auto& w : writers) w.join();
  done = true;
  drain.join();
  for (IncomingFile& f : take_incoming(host.incoming)) taken.push_back(std::move(f));

  ASSERT_EQ(taken.size(), static_cast<std::size_t>(threads * per_thread));
  std::set<std::string> paths;
  for (const IncomingFile& f : taken) paths.insert(f.path);
  EXPECT_EQ(paths.size(), taken.size()) << "nothing duplicated";
  EXPECT_EQ(host.emitter.count(), static_cast<std::size_t>(threads * per_thread / 5));
  // Each thread's files arrive in the order it sent them.
  for (int t = 0; t < threads; ++t) {
    std::string prefix = dir / ("t" + std::to_string(t) + "-");
    std::vector<std::string> mine;
    for (const IncomingFile& f : taken)
      if (f.path.rfind(prefix, 0) == 0) mine.push_back(f.path);
    EXPECT_EQ(mine, files[t]);
  }
  for (const std::string& p : paths)
    EXPECT_TRUE(std::holds_alternative<std::string>(read_incoming(host.incoming, p)));
}

TEST(Concurrency, CapHoldsUnderContention) {
  TempDir dir;
  const int threads = 8, per_thread = 100;  // 800 offered, room for 500
  auto files = make_files(dir, threads, per_thread);
  Host host;
  std::vector<std::thread> writers;
  for (int t = 0; t < threads; ++t)
    writers.emplace_back([&, t] {
      for (const std::string& f : files[t]) enqueue_paths(host.incoming, host.emitter, {f}, "open");
    });
  for (auto& w : writers) w.join();
  std::vector<IncomingFile> taken = take_incoming(host.incoming);
  EXPECT_EQ(taken.size(), 500u);
  EXPECT_EQ(host.emitter.count(), 500u);
  std::set<std::string> paths;
  for (const IncomingFile& f : taken) paths.insert(f.path);
  EXPECT_EQ(paths.size(), 500u);
  std::lock_guard lock(host.incoming.allowed_paths.mutex);
  EXPECT_EQ(host.incoming.allowed_paths.value.size(), 500u) << "only queued paths became readable";
}

shell::CommandCall read_call(const std::string& path) {
  return {"read_incoming", false, nlohmann::json({{"path", path}}).dump(), {}};
}

TEST(Concurrency, ALargeReadRunsWhileTheUiThreadServesOtherRequests) {
  TempDir dir;
  // 64 MiB with marks at both ends, so a short or shifted read shows.
  const std::size_t size = std::size_t{64} << 20;
  std::string large = testing::sparse(dir / "large.835", static_cast<off_t>(size));
  {
    int fd = ::open(large.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "ISA*", 4, 0), 4);
    ASSERT_EQ(::pwrite(fd, "IEA~", 4, static_cast<off_t>(size - 4)), 4);
    ::close(fd);
  }
  std::string small = testing::write(dir / "small.835", "small");

  // This thread plays the UI thread. The large read's answer is held until
  // the UI thread has served the other requests below: were the file read
  // on the UI thread, its answer would come on this thread, before any of
  // them, and nothing would be served meanwhile.
  const std::thread::id ui = std::this_thread::get_id();
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t served = 0;
  bool answered_on_ui = false;
  std::optional<shell::CommandReply> large_reply;
  constexpr std::size_t kOthers = 4;
  // After the above, so its threads are joined before any of it goes.
  Host host;
  enqueue_paths(host.incoming, host.emitter, {large, small}, "open");
  watch_set(host.watch, dir.path());
  shell::Responder hold = [&](shell::CommandReply reply) {
    std::unique_lock lock(mutex);
    if (std::this_thread::get_id() == ui)
      answered_on_ui = true;
    else
      changed.wait_for(lock, std::chrono::seconds(20), [&] { return served == kOthers; });
    large_reply = std::move(reply);
    changed.notify_all();
  };
  ASSERT_TRUE(dispatch_command(host.app, read_call(large), hold));
  {
    std::lock_guard lock(mutex);
    ASSERT_FALSE(answered_on_ui) << "the large file was read on the UI thread";
    ASSERT_FALSE(large_reply) << "answered before the read could have run";
  }

  // Served now, while the large read has not been answered yet.
  auto serve = [&](shell::CommandCall c) {
    testing::Replies replies;
    EXPECT_TRUE(dispatch_command(host.app, std::move(c), replies.responder()));
    std::vector<shell::CommandReply> got = replies.wait_for(1);
    std::lock_guard lock(mutex);
    EXPECT_FALSE(large_reply) << "served only after the large read";
    ++served;
    changed.notify_all();
    return got.empty() ? shell::CommandReply::error("no answer") : got[0];
  };
  shell::CommandReply taken = serve({"take_incoming", false, "", {}});
  EXPECT_EQ(nlohmann::json::parse(taken.body).size(), 2u);
  EXPECT_EQ(serve({"watch_get", false, "", {}}).body, nlohmann::json(dir.path()).dump());
  // The large record was claimed before its read started: asked again, it
  // is refused at once.
  shell::CommandReply again = serve(read_call(large));
  EXPECT_EQ(again.kind, shell::CommandReply::Kind::Error);
  EXPECT_EQ(again.body, "not allowed");
  // Another read does not wait behind the large one.
  shell::CommandReply other = serve(read_call(small));
  EXPECT_EQ(other.kind, shell::CommandReply::Kind::Bytes);
  EXPECT_EQ(other.body, "small");

  std::unique_lock lock(mutex);
  ASSERT_TRUE(
      changed.wait_for(lock, std::chrono::seconds(20), [&] { return large_reply.has_value(); }));
  EXPECT_EQ(served, kOthers);
  ASSERT_EQ(large_reply->kind, shell::CommandReply::Kind::Bytes) << large_reply->body;
  const std::string& bytes = large_reply->body;
  ASSERT_EQ(bytes.size(), size);
  EXPECT_EQ(bytes.substr(0, 4), "ISA*");
  EXPECT_EQ(bytes.substr(size - 4), "IEA~");
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\0'), static_cast<std::ptrdiff_t>(size - 8));
}

TEST(Concurrency, ReadsOfOneRecordFromManyThreadsGiveItOnce) {
  TempDir dir;
  const int records = 40, threads = 6;
  std::vector<std::string> files;
  for (int i = 0; i < records; ++i)
    files.push_back(
        testing::write(dir / ("r" + std::to_string(i) + ".835"), "bytes " + std::to_string(i)));
  Host host;
  enqueue_paths(host.incoming, host.emitter, files, "open");
  std::vector<testing::Replies> replies(records);
  std::vector<std::thread> readers;
  for (int t = 0; t < threads; ++t)
    readers.emplace_back([&] {
      for (int i = 0; i < records; ++i)
        dispatch_command(host.app, read_call(files[i]), replies[i].responder());
    });
  for (auto& r : readers) r.join();
  for (int i = 0; i < records; ++i) {
    std::vector<shell::CommandReply> got = replies[i].wait_for(threads);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(threads)) << files[i];
    int bytes = 0;
    for (const shell::CommandReply& r : got) {
      if (r.kind == shell::CommandReply::Kind::Bytes) {
        ++bytes;
        EXPECT_EQ(r.body, "bytes " + std::to_string(i));
      } else {
        EXPECT_EQ(r.body, "not allowed");
      }
    }
    EXPECT_EQ(bytes, 1) << files[i];
  }
}

TEST(Concurrency, WatchSetWhileTheLoopPolls) {
  TempDir one, two, config;
  Host host;
  restore_watch_folder(host.watch, config.path());
  std::atomic<bool> stop{false};
  std::thread loop([&] { watch_loop(host.app, [&] { return !stop.load(); }); });
  std::thread arrivals([&] {
    for (int i = 0; i < 100 && !stop.load(); ++i)
      testing::write((i % 2 ? one : two) / ("f" + std::to_string(i) + ".835"), "ST*835*0001~");
  });
  for (int i = 0; i < 60; ++i) {
    watch_set(host.watch, i % 3 == 0 ? one.path() : i % 3 == 1 ? two.path() : std::string());
    (void)watch_get(host.watch);
    take_incoming(host.incoming);
  }
  watch_set(host.watch, one.path());
  stop = true;
  arrivals.join();
  loop.join();
  EXPECT_EQ(watch_get(host.watch), one.path());
  EXPECT_EQ(testing::read(config / "watch-folder.txt"), one.path());
  for (const IncomingFile& f : take_incoming(host.incoming)) EXPECT_EQ(f.source, "watch");
}

TEST(Concurrency, ClosingJoinsTheWatchAndGivesUpAnImportInFlight) {
  TempDir watched, imported, config;
  for (int i = 0; i < 20; ++i)
    testing::write(imported / ("sub/f" + std::to_string(i) + ".835"), "ST*835*0001~");
  Host host;
  restore_watch_folder(host.watch, config.path());
  watch_set(host.watch, watched.path());
  start_watch_thread(host.app);
  start_folder_import(host.app, imported.path());
  EXPECT_EQ(host.workers.count(), 2u);
  // The watch sleeps four seconds between polls; stopping wakes it.
  host.workers.stop_and_join();
  EXPECT_EQ(host.workers.count(), 0u);
  // The import under way is given up whole: a closing program queues
  // nothing, unless the scan had already finished.
  std::size_t queued = take_incoming(host.incoming).size();
  EXPECT_TRUE(queued == 0u || queued == 20u) << queued;
}

}  // namespace
}  // namespace quorvial::incoming
