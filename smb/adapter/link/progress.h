// ProgressRecord: the high-water byte count a commit's progress frames raise, shared between the
// exchange that reads them and whoever shows the save's progress.
//
// Thread-safety: any threads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace pelk::smb::adapter {

class ProgressRecord {
 public:
  void raise(uint64_t bytes) {
    std::lock_guard g(mu_);
    high_water_ = std::max(high_water_, bytes);
  }
  uint64_t high_water() const {
    std::lock_guard g(mu_);
    return high_water_;
  }

 private:
  mutable std::mutex mu_;
  uint64_t high_water_ = 0;
};

// What the link needs of the activity board: writing it out at once, when a commit's progress
// changes phase (the application then shows the save as waiting for its turn, or as moving again).
//
// Thread-safety: write_out may be called from any thread.
class BoardHook {
 public:
  virtual ~BoardHook() = default;
  virtual void write_out() = 0;
};

}  // namespace pelk::smb::adapter
