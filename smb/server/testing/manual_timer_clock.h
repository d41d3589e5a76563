// ManualTimerClock: a TimerClock that moves only when the test moves it. Moving it rings every
// alarm it passes, so a test says when time passes for the reader, the frame tasks and the test
// backend's delays alike; and it can wait until the code under test has set an alarm, so it moves
// the clock only once that code is waiting.
//
// Thread-safety: any threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "smb/server/runtime/timer_clock.h"

namespace pelk::smb::testing {

class ManualTimerClock final : public TimerClock, public std::enable_shared_from_this<ManualTimerClock> {
 public:
  static constexpr int64_t kStart = 1'000'000'000;

  static std::shared_ptr<ManualTimerClock> make() { return std::shared_ptr<ManualTimerClock>(new ManualTimerClock); }

  int64_t now() const override;
  std::unique_ptr<Alarm> alarm(const asio::any_io_executor& executor, int64_t at, std::function<void()> ring) override;

  // Moves the clock on and rings every alarm it reaches.
  void advance(std::chrono::nanoseconds by);
  // Moves the clock to kStart + `since_start` (never back).
  void advance_to(std::chrono::nanoseconds since_start);
  // Whether an alarm is set for kStart + `since_start` within a bound no machine reaches.
  bool await_alarm(std::chrono::nanoseconds since_start) const;
  // The alarms set and not yet rung, as offsets from kStart, earliest first.
  std::vector<std::chrono::nanoseconds> alarms() const;
  // A reading of this clock for code that takes a plain one.
  platform::NanosClock reader();

 private:
  struct Entry;
  class ManualAlarm;
  ManualTimerClock() = default;
  void drop(uint64_t id);

  mutable std::mutex mu_;
  int64_t now_ = kStart;
  uint64_t next_id_ = 1;
  std::map<uint64_t, std::shared_ptr<Entry>> entries_;
};

}  // namespace pelk::smb::testing
