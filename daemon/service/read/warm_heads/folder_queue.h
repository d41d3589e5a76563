// FolderQueue: the unbounded channel of browsed folders' ids from the connection threads to a
// drive's warm-heads thread. Closing it lets the thread end after the folder in hand.
//
// Thread-safety: one mutex and a condition variable; pushes never wait.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace pelk::warm_heads {

class FolderQueue {
 public:
  // False once the queue is closed.
  bool push(int64_t folder);
  // The next folder, waiting for one; none once the queue is closed.
  std::optional<int64_t> next();
  void close();

 private:
  std::mutex mu_;
  std::condition_variable arrived_;
  std::deque<int64_t> folders_;
  bool closed_ = false;
};

}  // namespace pelk::warm_heads
