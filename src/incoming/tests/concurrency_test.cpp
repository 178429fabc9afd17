// Run under ThreadSanitizer by scripts/suites/incoming-tsan.sh (filter
// "Concurrency.*"), so keep every test here about threads meeting.
#include <gtest/gtest.h>

#include <atomic>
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
