// Request bodies are read while the main loop goes on dispatching.
#include "src/shell/body_reader.hpp"

#include <fcntl.h>
#include <gio/gunixinputstream.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace quorvial::shell {
namespace {

// Runs the default main context until `done` answers something.
BodyRead read_all(GInputStream* stream, std::size_t hint, GCancellable* cancellable = nullptr) {
  std::optional<BodyRead> got;
  read_body_async(stream, hint, cancellable, [&](BodyRead r) { got = std::move(r); });
  EXPECT_FALSE(got) << "answered before the loop ran";
  while (!got) g_main_context_iteration(nullptr, TRUE);
  return std::move(*got);
}

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

TEST(BodyReader, ALargeBodyLeavesTheLoopDispatchingTimers) {
  constexpr std::size_t kSize = 50u << 20;
  const std::string body = pattern(kSize);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  GInputStream* in = g_unix_input_stream_new(fds[0], TRUE);

  std::atomic<int> ticks{0};
  guint timer = g_timeout_add(
      1,
      [](gpointer data) -> gboolean {
        ++*static_cast<std::atomic<int>*>(data);
        return G_SOURCE_CONTINUE;
      },
      &ticks);
  // The sender stops halfway until the loop has ticked a few more times. A
  // read that held the loop would see no tick before the sender gives up
  // waiting (bounded, so a broken build fails instead of hanging).
  std::thread sender([&] {
    auto send = [&](std::size_t from, std::size_t to) {
      while (from < to) {
        ssize_t n = ::write(fds[1], body.data() + from, to - from);
        if (n <= 0) return;
        from += static_cast<std::size_t>(n);
      }
    };
    send(0, kSize / 2);
    const int seen = ticks.load();
    for (int i = 0; i < 20000 && ticks.load() < seen + 3; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    send(kSize / 2, kSize);
    ::close(fds[1]);
  });

  std::optional<BodyRead> got;
  int ticks_when_done = 0;
  const int ticks_at_start = ticks.load();
  read_body_async(in, 0, nullptr, [&](BodyRead r) {
    ticks_when_done = ticks.load();
    got = std::move(r);
  });
  while (!got) g_main_context_iteration(nullptr, TRUE);
  sender.join();
  g_source_remove(timer);
  g_object_unref(in);

  EXPECT_GE(ticks_when_done - ticks_at_start, 3) << "the timer ran while the body was read";
  ASSERT_TRUE(got->ok) << got->error;
  EXPECT_EQ(got->bytes.size(), kSize);
  EXPECT_TRUE(got->bytes == body) << "the bytes arrive whole and in order";
}

TEST(BodyReader, SizesFromTheHintOrNone) {
  // An exact hint, a short one, a long one, none, and an empty body.
  const std::pair<std::size_t, std::size_t> cases[] = {
      {3u << 20, 3u << 20}, {(3u << 20) + 5, 1000}, {10, 1u << 20}, {70000, 0}, {0, 0}};
  for (const auto& [size, hint] : cases) {
    std::string bytes = pattern(size);
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    GInputStream* in = g_memory_input_stream_new_from_bytes(data);
    g_bytes_unref(data);
    BodyRead got = read_all(in, hint);
    g_object_unref(in);
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_TRUE(got.bytes == bytes) << size << " bytes with hint " << hint;
  }
}

TEST(BodyReader, AFailedOrCancelledReadAnswersWhy) {
  // read() on a folder fails (EISDIR).
  int folder = ::open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  GInputStream* broken = g_unix_input_stream_new(folder, TRUE);
  BodyRead failed = read_all(broken, 0);
  g_object_unref(broken);
  EXPECT_FALSE(failed.ok);
  EXPECT_FALSE(failed.error.empty());
  EXPECT_TRUE(failed.bytes.empty());

  // A pipe that never delivers, and the program closing.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  GInputStream* idle = g_unix_input_stream_new(fds[0], TRUE);
  GCancellable* closing = g_cancellable_new();
  std::optional<BodyRead> got;
  read_body_async(idle, 0, closing, [&](BodyRead r) { got = std::move(r); });
  g_main_context_iteration(nullptr, FALSE);
  EXPECT_FALSE(got);
  g_cancellable_cancel(closing);
  while (!got) g_main_context_iteration(nullptr, TRUE);
  EXPECT_FALSE(got->ok);
  EXPECT_FALSE(got->error.empty());
  g_object_unref(closing);
  g_object_unref(idle);
  ::close(fds[1]);
}

}  // namespace
}  // namespace quorvial::shell
