// Pacer: enforces the upload pace on every upload body while the HTTP client reads it, with one
// token bucket shared by every upload in flight, and holds all of them during a pause.
//
// Thread-safety: every member may be called from any thread. One lock and one condition variable
// guard the gate, the pause, the turn queue and the counters; every change that could let a waiter
// go wakes all waiters, who re-check their own condition. A Paced reader is used by one thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "daemon/core/durability/yielding/probed.h"
#include "platform/clock.h"

namespace pelk::yielding {

class Pacer;

// The reader of one upload body.
class Paced {
 public:
  ~Paced();  // unregisters the body and wakes every waiting reader
  Paced(const Paced&) = delete;
  Paced& operator=(const Paced&) = delete;

  // Copies at most min(capacity, 65536, bytes left) bytes into out, first waiting for the pause
  // and the pace; 0 at the end of the body (or for a capacity of 0), without waiting.
  size_t read(uint8_t* out, size_t capacity);

 private:
  friend class Pacer;
  Paced(Pacer& pacer, std::span<const uint8_t> bytes, uint64_t seq) : pacer_(pacer), rest_(bytes), seq_(seq) {}
  Pacer& pacer_;
  std::span<const uint8_t> rest_;
  uint64_t seq_;
};

class Pacer {
 public:
  // `clock` is the gate's time (monotonic nanoseconds). A reader that must wait sleeps on the
  // condition variable for the gate-clock time left until its deadline, taken as real time, or
  // until a wake-up, and for a minute at most; then it reads the clock again. With `recheck_every`
  // it also wakes at least that often: a test whose clock moves only when the test moves it
  // passes a few milliseconds here, so that waiting readers see each move without a wake-up.
  explicit Pacer(platform::NanosClock clock = platform::monotonic_nanos,
                 std::optional<std::chrono::nanoseconds> recheck_every = std::nullopt);
  Pacer(const Pacer&) = delete;
  Pacer& operator=(const Pacer&) = delete;

  // Registers one upload body, which must outlive the reader.
  std::unique_ptr<Paced> body(std::span<const uint8_t> bytes);
  // Sets whether a pace applies, its rate in bytes per second and the end of the pause, if one
  // lasts; wakes every waiting reader.
  void apply(bool enabled, double rate, std::optional<Nanos> pause_end);
  // Every byte read through every paced reader so far.
  uint64_t total_read() const;
  // Whether a read had to wait since the last call; clears the mark.
  bool take_held_back();

 private:
  friend class Paced;
  struct Body {
    uint64_t seq = 0;
    uint64_t remaining = 0;
    Nanos start = 0;
  };
  // The gate: the pace and the token bucket. Guarded by mu_.
  struct Gate {
    bool enabled = false;
    double pace = 0;
    std::vector<Body> bodies;
    std::optional<Nanos> last;
    double budget = 0;
  };

  // Advances the gate's clock (never backwards) and its budget; answers the time and the rate.
  std::pair<Nanos, double> clock_locked();
  double rate_locked(Nanos t) const;
  size_t read(Paced& reader, uint8_t* out, size_t capacity);
  void drop(const Paced& reader);

  // Sleeps until the gate-clock deadline `until`, seen from `t`, or a wake-up.
  void wait_locked(std::unique_lock<std::mutex>& lock, Nanos t, Nanos until);

  platform::NanosClock clock_;
  std::optional<std::chrono::nanoseconds> recheck_every_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  Gate gate_;
  std::optional<Nanos> pause_end_;
  std::deque<uint64_t> turns_;
  uint64_t total_read_ = 0;
  bool held_back_ = false;
  uint64_t next_seq_ = 0;
};

}  // namespace pelk::yielding
