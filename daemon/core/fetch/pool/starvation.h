// Starvation: how much of a reader's time goes to waiting for fetched blocks, judged in windows of
// 10 s, and the line that says so when the share first passes 15% or grows by 10 points.
//
// Thread-safety: none; the pool keeps it behind its own mutex.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "daemon/core/fetch/link/link.h"

namespace pelk::pool {

struct Starvation {
  using Clock = std::chrono::steady_clock;
  std::optional<double> announced;
  Clock::duration window_waited{0}, total_waited{0};
  std::optional<Clock::time_point> window_start;
  uint64_t window_stalls = 0, total_stalls = 0;
  bool primed = false;

  // The report line for a wait of `waited` that ended at `now`, when one is due.
  std::optional<std::string> observe(Clock::duration waited, Clock::time_point now, link::LinkClass c);
};

}  // namespace pelk::pool
