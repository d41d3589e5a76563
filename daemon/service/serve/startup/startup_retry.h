// The start-up retry rule: an attempt (opening the drives, binding a socket) that fails for an
// ordinary reason is tried again after 2, 4, 8, 16 and 30 seconds, so a failure that persists
// gives six attempts over a minute: the first failure is logged, the fifth and sixth attempts give
// "STILL" lines, and the sixth gives up with a permanent error. A permanent error of an attempt
// ends the retries at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/serve/startup/start_error.h"
#include "platform/result.h"

namespace pelk::service {

// The clock start-up waits on: whole wall-clock seconds, and a sleep of whole seconds. Tests give
// one that moves only when slept on.
struct StartClock {
  std::function<int64_t()> now_seconds;
  std::function<void(int64_t seconds)> sleep;
  static StartClock system();
};

// The lines of the rule, one step at a time; with_startup_retry drives it.
class RetryState {
 public:
  explicit RetryState(int64_t started) : started_(started) {}
  // After a failed attempt at now: false when the retries give up (the line has been logged).
  bool failed(const std::string& error, int64_t now);
  void opened(int64_t now) const;
  int64_t wait() const { return wait_; }
  // After sleeping the wait.
  void slept();

 private:
  int64_t started_;
  int64_t attempt_ = 1;
  int64_t wait_ = 2;
  int64_t waited_ = 0;
  int64_t still_at_ = -1;  // the waited total at the last STILL line
};

template <class T>
Result<T, StartError> with_startup_retry(const StartClock& clock, const std::function<Result<T, StartError>()>& attempt) {
  RetryState state(clock.now_seconds());
  while (true) {
    Result<T, StartError> r = attempt();
    if (r.ok()) {
      state.opened(clock.now_seconds());
      return r;
    }
    if (r.error().permanent) return r;
    if (!state.failed(r.error().text, clock.now_seconds())) return Err(StartError::lasting(kGaveUpText));
    clock.sleep(state.wait());
    state.slept();
  }
}

}  // namespace pelk::service
