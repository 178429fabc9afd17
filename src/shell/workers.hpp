#pragma once
// The program's own threads (the watch, folder imports, export writes,
// dialog callbacks, update checks). Each is started here and joined when
// the program closes, so none is still running while the objects it uses
// go away. No GTK here.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace quorvial::shell {

class Workers {
 public:
  Workers() = default;
  // Stops and joins whatever still runs.
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Runs `body` on a thread of its own. Once stopping, `body` runs on the
  // caller's thread instead, so a callback someone waits for still runs.
  // Throws std::system_error when no thread can be started.
  void start(std::function<void()> body);
  // Waits `duration`, or less when stopping is asked for; false when stopping.
  bool sleep_for(std::chrono::milliseconds duration);
  bool stopping() const;
  // The session is ending: work that would rather be undone than finished
  // late (a file being written) stops and cleans up. Also asks to stop.
  void abandon();
  bool abandoned() const;
  // Asks every thread to end (each sleep_for returns at once) and joins them
  // all. Any thread may call it but a worker itself; it may be called again.
  void stop_and_join();
  // Threads started and not yet joined (finished ones included).
  std::size_t count() const;

 private:
  struct Thread {
    std::thread thread;
    bool done = false;
  };
  void reap_locked();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::atomic<bool> abandoned_{false};
  std::list<Thread> threads_;
};

}  // namespace quorvial::shell
