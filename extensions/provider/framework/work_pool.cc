/*
 * Worker threads take work from the front of one locked queue and run each item with the lock
 * released, so a running item may itself dispatch more.
 */
#include "extensions/provider/framework/work_pool.h"

namespace pelk::provider {

WorkPool::WorkPool(int threads) {
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkPool::~WorkPool() {
  {
    std::lock_guard<std::mutex> g(lock_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkPool::dispatch(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> g(lock_);
    work_.push_back(std::move(work));
  }
  ready_.notify_one();
}

void WorkPool::run() {
  for (;;) {
    std::function<void()> next;
    {
      std::unique_lock<std::mutex> g(lock_);
      ready_.wait(g, [&] { return stopping_ || !work_.empty(); });
      // Stopping alone ends no thread: it leaves only when the queue is empty.
      if (work_.empty()) return;
      next = std::move(work_.front());
      work_.pop_front();
    }
    next();
  }
}

}  // namespace pelk::provider
