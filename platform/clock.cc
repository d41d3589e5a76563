/*
 * Turns clock_gettime readings into one integer: nanoseconds for the two steady clocks,
 * milliseconds for wall time.
 */
#include "platform/clock.h"

#include <time.h>

namespace pelk::platform {
namespace {

int64_t read_ns(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

int64_t wall_millis() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  if (ts.tv_sec < 0) return 0;
  // Drops any part of a millisecond: 2 s and 1999999 ns give 2001.
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t monotonic_nanos() { return read_ns(CLOCK_MONOTONIC); }
int64_t boottime_nanos() { return read_ns(CLOCK_BOOTTIME); }

}  // namespace pelk::platform
