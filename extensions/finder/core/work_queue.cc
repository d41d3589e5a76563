/*
 * Runs posted closures one after another on a thread the constructor starts. One mutex guards the
 * deque and both flags; wake_ rouses the worker for new work or for stopping, and idle_ releases
 * callers blocked in drain().
 */
#include "extensions/finder/core/work_queue.h"

namespace pelk::finder {

WorkQueue::WorkQueue() : worker_([this] { run(); }) {}

WorkQueue::~WorkQueue() {
  {
    std::lock_guard hold(lock_);
    stopping_ = true;
    items_.clear();
  }
  wake_.notify_all();
  worker_.join();
}

void WorkQueue::post(std::function<void()> work) {
  {
    std::lock_guard hold(lock_);
    if (stopping_) return;
    items_.push_back(std::move(work));
  }
  wake_.notify_one();
}

size_t WorkQueue::waiting() const {
  std::lock_guard hold(lock_);
  return items_.size();
}

void WorkQueue::drain() {
  std::unique_lock hold(lock_);
  idle_.wait(hold, [&] { return stopping_ || (items_.empty() && !busy_); });
}

void WorkQueue::run() {
  std::unique_lock hold(lock_);
  for (;;) {
    wake_.wait(hold, [&] { return stopping_ || !items_.empty(); });
    if (stopping_) break;
    auto work = std::move(items_.front());
    items_.pop_front();
    busy_ = true;
    // Unlocked while the item runs, so the item may itself call post() or waiting(); busy_ keeps
    // drain() blocked meanwhile.
    hold.unlock();
    work();
    hold.lock();
    busy_ = false;
    if (items_.empty()) idle_.notify_all();
  }
  idle_.notify_all();
}

}  // namespace pelk::finder
