// What one shipping pass shares with its watcher while it runs: what was owed when it began, the
// payloads stored and under way, whether a store request failed, and whether the pass has ended
// (a wait on `ended` returns as soon as it has).
//
// Thread-safety: the counters are atomic; `done` is behind its own lock.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace pelk::service::upload {

struct PassCounters {
  uint64_t owed = 0;
  std::atomic<uint64_t> landed{0};
  std::atomic<uint64_t> in_flight{0};
  std::atomic<bool> backend_failed{false};

  void end() {
    {
      std::lock_guard hold(mu_);
      done_ = true;
    }
    cv_.notify_all();
  }
  // Waits up to `longest` (real time) for the end; answers whether the pass has ended.
  bool ended(std::chrono::nanoseconds longest) {
    std::unique_lock hold(mu_);
    return cv_.wait_for(hold, longest, [&] { return done_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;  // guarded by mu_
};

}  // namespace pelk::service::upload
