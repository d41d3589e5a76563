// Clocks: wall time for stamps, a monotonic clock for waits and budgets, and a boot-time clock that
// keeps counting while the machine sleeps (for leases).
#pragma once

#include <cstdint>
#include <functional>

namespace pelk::platform {

// Unix milliseconds from CLOCK_REALTIME; 0 when the clock reads earlier than 1970.
int64_t wall_millis();
// Nanoseconds on CLOCK_MONOTONIC.
int64_t monotonic_nanos();
// Nanoseconds on CLOCK_BOOTTIME.
int64_t boottime_nanos();

// A reading in nanoseconds on a monotonic clock. Code that measures a budget or a deadline takes
// one, so that a test can say when time passes instead of depending on how fast the machine runs.
using NanosClock = std::function<int64_t()>;

// Time elapsed since construction on the monotonic clock.
class Stopwatch {
 public:
  Stopwatch() : start_(monotonic_nanos()) {}
  int64_t nanos() const { return monotonic_nanos() - start_; }
  double millis() const { return static_cast<double>(nanos()) / 1e6; }
  double seconds() const { return static_cast<double>(nanos()) / 1e9; }

 private:
  int64_t start_;
};

}  // namespace pelk::platform
