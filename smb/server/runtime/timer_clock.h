// TimerClock: the clock the server's timers run on. Code that waits for a point in time reads
// now() and sets an alarm for that point; the alarm rings its callback once the clock gets there.
// The server runs on the steady clock; a test gives a clock it moves by hand, and every timer
// set on it moves with it, so no test waits out real time.
//
// Thread-safety: any threads. An alarm rings on the executor it was set with; dropping it before
// it rings (on that executor) means it never rings.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

namespace pelk::smb {

// The waits answering a slow request pending (and a request kept waiting behind a commit) use.
inline constexpr std::chrono::milliseconds kFirstInterimAfter{250};
inline constexpr std::chrono::milliseconds kInterimAgainAfter{15'000};
inline constexpr std::chrono::milliseconds kOfferAgainAfter{50};

// Rings at most once; dropping it takes the ring back.
class Alarm {
 public:
  virtual ~Alarm() = default;
};

class TimerClock {
 public:
  virtual ~TimerClock() = default;
  // Nanoseconds on this clock.
  virtual int64_t now() const = 0;
  // Calls `ring` on `executor` once the clock reads `at` or later (at once, through the executor,
  // when it already does).
  virtual std::unique_ptr<Alarm> alarm(const asio::any_io_executor& executor, int64_t at,
                                       std::function<void()> ring) = 0;
};

// Completes once `clock` reads `at` or later.
asio::awaitable<void> wait_until(TimerClock& clock, int64_t at);

// The monotonic clock, with asio's steady timers.
std::shared_ptr<TimerClock> steady_timer_clock();

}  // namespace pelk::smb
