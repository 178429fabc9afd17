#include "src/shell/workers.hpp"

#include <utility>

namespace quorvial::shell {

Workers::~Workers() {
  stop_and_join();
}

void Workers::reap_locked() {
  // A thread marks itself done under the lock as its last step, so joining
  // it here waits for nothing but its return.
  for (auto it = threads_.begin(); it != threads_.end();) {
    if (it->done) {
      it->thread.join();
      it = threads_.erase(it);
    } else {
      ++it;
    }
  }
}

void Workers::start(std::function<void()> body) {
  std::unique_lock lock(mutex_);
  if (stopping_) {
    lock.unlock();
    body();
    return;
  }
  reap_locked();
  auto entry = threads_.emplace(threads_.end());
  try {
    entry->thread = std::thread([this, entry, body = std::move(body)] {
      body();
      std::lock_guard done_lock(mutex_);
      entry->done = true;
    });
  } catch (...) {
    threads_.erase(entry);
    throw;
  }
}

bool Workers::sleep_for(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, duration, [this] { return stopping_; });
  return !stopping_;
}

bool Workers::stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void Workers::stop_and_join() {
  std::list<Thread> joining;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Nothing is added from now on: start() runs its body in place.
    joining.splice(joining.end(), threads_);
  }
  wake_.notify_all();
  for (Thread& t : joining) t.thread.join();
}

void Workers::abandon() {
  abandoned_ = true;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
}

bool Workers::abandoned() const {
  return abandoned_;
}

std::size_t Workers::count() const {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

}  // namespace quorvial::shell
