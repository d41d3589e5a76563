/*
 * Keeps the count, the next wait and the total waited for one retry loop, and words its log lines.
 * The loop calls failed, sleeps wait() seconds and then calls slept; a different order would make
 * the totals and the give-up point wrong.
 */
#include "daemon/service/serve/startup/startup_retry.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/clock.h"

namespace pelk::service {
namespace {
constexpr const char* kWhat = "startup";
constexpr const char* kObject = "the drives";
constexpr const char* kConsequence = "no drive is served";
}  // namespace

StartClock StartClock::system() {
  return StartClock{[] { return platform::wall_millis() / 1000; },
                    [](int64_t seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); }};
}

bool RetryState::failed(const std::string& error, int64_t now) {
  // Wall-clock time can be set back, so a negative span is shown as 0.
  int64_t elapsed = std::max<int64_t>(0, now - started_);
  std::string counts = std::to_string(attempt_) + " attempts over " + std::to_string(elapsed) + "s";
  if (attempt_ == 1) {
    say(std::string(kWhat) + " cannot open " + kObject + ": " + error + "; " + kConsequence +
        " until it can; retrying in " + std::to_string(wait_) + "s");
  } else if (wait_ >= 30 && (still_at_ < 0 || waited_ - still_at_ >= 30)) {
    say(std::string(kWhat) + " STILL cannot open " + kObject + " after " + counts + ": " + error + "; " + kConsequence +
        "; retrying every 30s");
    still_at_ = waited_;
  }
  // Failures come at 0, 2, 6, 14, 30 and 60 seconds waited, so the sixth is the first past 59.
  if (waited_ > 59) {
    say(std::string(kWhat) + " gave up opening " + kObject + " after " + counts + "; " + kConsequence);
    return false;
  }
  return true;
}

void RetryState::opened(int64_t now) const {
  if (attempt_ <= 1) return;
  say(std::string(kWhat) + " opened " + kObject + " after " + std::to_string(attempt_) + " attempts over " +
      std::to_string(std::max<int64_t>(0, now - started_)) + "s");
}

void RetryState::slept() {
  waited_ += wait_;
  // Doubles up to a ceiling of 30: 2, 4, 8, 16, then 2 * 15 = 30 from there on.
  wait_ = 2 * std::min<int64_t>(wait_, 15);
  ++attempt_;
}

}  // namespace pelk::service
