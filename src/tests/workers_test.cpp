// The program's threads are joined when it closes, even while they wait.
#include "src/shell/workers.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace quorvial::shell {
namespace {

using namespace std::chrono_literals;

TEST(Workers, StopWakesSleepersAndJoinsEveryThread) {
  std::atomic<int> ended{0};
  std::atomic<int> woke_early{0};
  {
    Workers workers;
    for (int i = 0; i < 4; ++i) {
      // As the watch loop and the start-up update check wait.
      workers.start([&] {
        if (!workers.sleep_for(1h)) ++woke_early;
        ++ended;
      });
    }
    // As an export write that has to finish.
    workers.start([&] {
      std::this_thread::sleep_for(20ms);
      ++ended;
    });
    EXPECT_EQ(workers.count(), 5u);
    workers.stop_and_join();
    EXPECT_EQ(ended.load(), 5) << "every thread had ended when stop_and_join returned";
    EXPECT_EQ(woke_early.load(), 4);
    EXPECT_EQ(workers.count(), 0u);
    EXPECT_TRUE(workers.stopping());
    EXPECT_FALSE(workers.sleep_for(1h));

    // Once stopping, a callback still runs, on the caller's thread.
    std::thread::id ran_on;
    workers.start([&] { ran_on = std::this_thread::get_id(); });
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    EXPECT_EQ(workers.count(), 0u);
  }
  // The destructor joins too.
  std::atomic<bool> finished{false};
  {
    Workers workers;
    workers.start([&] {
      workers.sleep_for(1h);
      finished = true;
    });
  }
  EXPECT_TRUE(finished.load());
}

TEST(Workers, FinishedThreadsAreJoinedAsNewOnesStart) {
  Workers workers;
  std::atomic<int> ran{0};
  for (int i = 0; i < 50; ++i) {
    workers.start([&] { ++ran; });
    while (ran.load() <= i) std::this_thread::yield();
  }
  // Each start joined the ones already done; at most the last few remain.
  EXPECT_LT(workers.count(), 50u);
  workers.stop_and_join();
  EXPECT_EQ(ran.load(), 50);
}

}  // namespace
}  // namespace quorvial::shell
