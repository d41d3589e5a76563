// The global queue the provider's work items run on: a pool of four threads taking work in the
// order it came. The destructor lets the queued work finish, then joins.
// Thread-safety: dispatch from any thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pelk::provider {

class WorkPool {
 public:
  explicit WorkPool(int threads = 4);
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  void dispatch(std::function<void()> work);

 private:
  void run();

  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> work_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace pelk::provider
