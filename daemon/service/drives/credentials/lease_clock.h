// LeaseClock: the times a drive's credential code reads and waits on. The real one naps on the
// live client's bell and sleeps for real; tests give one they move by hand, so a lease that runs
// for minutes is followed without waiting for it.
#pragma once

#include <chrono>
#include <functional>

#include "daemon/remote/gateway/gateway.h"
#include "daemon/remote/lease/live_r2.h"

namespace pelk::service {

struct LeaseClock {
  // The gateway clock credential lifetimes are measured on.
  std::function<gateway::Moment()> moment;
  // The monotonic instant re-mints are spaced on.
  std::function<std::chrono::steady_clock::time_point()> steady;
  // Waits on the live client's bell for at most the duration; answers whether it was rung.
  std::function<bool(lease::LiveR2&, std::chrono::nanoseconds)> nap;
  std::function<void(std::chrono::nanoseconds)> sleep;

  static LeaseClock real();
};

}  // namespace pelk::service
