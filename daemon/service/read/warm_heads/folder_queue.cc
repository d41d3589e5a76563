/*
 * Hands folder ids over in arrival order under one mutex, with next sleeping until push or close
 * wakes it.
 */
#include "daemon/service/read/warm_heads/folder_queue.h"

namespace pelk::warm_heads {

bool FolderQueue::push(int64_t folder) {
  {
    std::lock_guard<std::mutex> held(mu_);
    if (closed_) return false;
    folders_.push_back(folder);
  }
  arrived_.notify_one();
  return true;
}

std::optional<int64_t> FolderQueue::next() {
  std::unique_lock<std::mutex> held(mu_);
  arrived_.wait(held, [this] { return closed_ || !folders_.empty(); });
  // Closing wins over waiting folders: with two ids still queued, next returns nothing.
  if (closed_) return std::nullopt;
  int64_t folder = folders_.front();
  folders_.pop_front();
  return folder;
}

void FolderQueue::close() {
  {
    std::lock_guard<std::mutex> held(mu_);
    closed_ = true;
  }
  arrived_.notify_all();
}

}  // namespace pelk::warm_heads
