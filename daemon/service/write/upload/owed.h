// Owed: when the next report of bytes owed and not shipped is due. Reports come at doubling
// intervals (2, 4, 8 ... s, at most 60 s apart) until something lands, which starts them over.
//
// Thread-safety: a plain value; SharedOwed puts it behind a lock for the upload worker and the
// watcher of its pass.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>

namespace pelk::service::upload {

using Instant = std::chrono::steady_clock::time_point;

inline constexpr std::chrono::seconds kFirstInterval{2};
inline constexpr std::chrono::seconds kLongestDelay{60};

// Twice the delay, at most 60 s.
std::chrono::nanoseconds doubled(std::chrono::nanoseconds delay);

struct Owed {
  std::optional<Instant> last;
  std::chrono::nanoseconds interval = kFirstInterval;

  // True when no report was made yet, or `interval` has passed since the last one (which then
  // doubles the interval); a true answer makes `now` the last report.
  bool due(Instant now);
  void reset() { *this = Owed{}; }
};

class SharedOwed {
 public:
  bool due(Instant now) {
    std::lock_guard hold(mu_);
    return owed_.due(now);
  }
  void reset() {
    std::lock_guard hold(mu_);
    owed_.reset();
  }

 private:
  std::mutex mu_;
  Owed owed_;  // guarded by mu_
};

}  // namespace pelk::service::upload
