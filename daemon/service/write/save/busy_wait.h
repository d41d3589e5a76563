// The wait of one writer of the save path for the index's write lock, which another claim or a
// save's install holds: each attempt waits 10 ms inside SQLite, and a busy one is tried again
// after a 2 ms pause. The wait is bounded to 15 s from its first busy attempt, except while a
// save's install runs on the drive (or waits for its group commit), which may hold the lock for as
// long as its map, or its group's maps, take.
//
// Its clock and its pause are the monotonic clock and a real sleep, unless a test hands the thread
// its own (`set_busy_time`), so that a wait of many seconds is seen whole without being waited out.
//
// Thread-safety: a BusyWait belongs to the thread that waits; the time setting is per thread.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

#include "platform/clock.h"

namespace pelk::service {

inline constexpr std::chrono::milliseconds kBusyAttempt{10};
inline constexpr std::chrono::milliseconds kBusyPause{2};
inline constexpr std::chrono::seconds kBusyBound{15};

// How this thread's busy waits read the time and pause.
struct BusyTime {
  platform::NanosClock now;                             // the monotonic clock when empty
  std::function<void(std::chrono::nanoseconds)> pause;  // a real sleep when empty
};
// Hands this thread its time; a default BusyTime puts the real one back.
void set_busy_time(BusyTime time);

class BusyWait {
 public:
  using Clock = std::chrono::steady_clock;

  // `installs_running`: the drive's count of saves' installs under way, those still queued for the
  // group commit included.
  explicit BusyWait(const std::atomic<uint64_t>& installs_running) : installs_(installs_running) {}

  // Called at each busy attempt: starts the wait at the first. Answers false once the wait is
  // over its bound with no install running: the caller gives up with the busy error.
  bool again();
  // Pauses before the next attempt, and counts the pause as time this thread spent waiting.
  void pause() const;
  // Whether a busy attempt has been seen, and how long ago the first was.
  bool waiting() const { return since_.has_value(); }
  Clock::duration waited() const;

 private:
  const std::atomic<uint64_t>& installs_;
  std::optional<Clock::time_point> since_;
};

}  // namespace pelk::service
