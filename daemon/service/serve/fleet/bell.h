// A drive's bell: what wakes its background workers between their periods. Whatever hands a worker
// something to do at once (an open-file report, a feed position ahead of the cursor, a lost
// publication race, a re-check, a mount coming back to the drive) rings it, and each worker waits
// on it until its own next step is due, so a drive at rest wakes none of its threads until
// something happens or a period ends. A ring only wakes: each worker still takes its own flag and
// decides for itself, so a ring meant for another worker costs one look.
//
// Thread-safety: every member may be called from any thread. Each waiter keeps its own count of
// the rings it has seen, so any number of workers wait on one bell.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace pelk::service {

class Bell {
 public:
  using Clock = std::chrono::steady_clock;

  void ring() {
    {
      std::lock_guard hold(mu_);
      ++rings_;
    }
    cv_.notify_all();
  }

  // The rings so far: taken before a step, handed to wait after it, so a ring during the step ends
  // the wait at once.
  uint64_t rings() const {
    std::lock_guard hold(mu_);
    return rings_;
  }

  // Waits until a ring past `seen` or `until`; answers the rings by then.
  uint64_t wait(uint64_t seen, Clock::time_point until) {
    std::unique_lock hold(mu_);
    cv_.wait_until(hold, until, [&] { return rings_ != seen; });
    return rings_;
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  uint64_t rings_ = 0;  // guarded by mu_
};

}  // namespace pelk::service
