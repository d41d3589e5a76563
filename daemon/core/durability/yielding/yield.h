// Yield: the delay-based controller that keeps background uploads out of the way of the reads a
// person waits for. It learns the link's latency floor from round trips measured during short
// pauses of every upload, and turns the queueing delay uploads add above that floor into an upload
// pace in bytes per second, or no pace when uploads add no delay.
//
// Thread-safety: none of its own. The owner keeps it behind one lock and holds that lock around
// each call together with the Pacer::apply that follows it.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "daemon/core/durability/yielding/probed.h"

namespace pelk::yielding {

// The floor pace a cut never goes below: 1.7895697 Mbps.
inline constexpr double kMinPace = 223696.21333333335;
// A pace at or above this is lifted altogether.
inline constexpr double kLiftPace = 1.25e9;

class Yield {
 public:
  // The stream ramp: while the deadline lies ahead, the owner runs at most `count` upload streams.
  struct Ramp {
    uint32_t count = 2;
    std::optional<Nanos> deadline;
  };

  Yield() = default;

  // Ages the state for the time passed since the last call; called first by observe and begin.
  std::optional<std::string> expire(Nanos now);
  // Takes in one probe reading with the pacer's running total of bytes read.
  std::optional<std::string> observe(Nanos now, const Probed& probed, uint64_t total_read);
  // Marks the start of an upload pass: starts the stream ramp once and may start a pause.
  std::optional<std::string> begin(Nanos now);

  // What the owner applies to the pacer after each call.
  std::optional<double> pace() const { return pace_; }
  // The end of the pause that is running, if one is.
  std::optional<Nanos> pause_end() const;
  const Ramp& ramp() const { return ramp_; }
  bool ramp_released() const { return ramp_released_; }
  // Ends the ramp at its deadline on the owner's behalf: clears the deadline, marks the ramp
  // released and leaves `message` to be reported by the next ageing.
  void release_ramp(std::string message);
  // Consecutive probes without an answer; at 5 or more the owner probes every 2 s instead.
  uint32_t lost_in_a_row() const { return lost_in_a_row_; }

 private:
  struct Sample {
    Nanos at = 0;
    Nanos value = 0;  // a round trip in nanoseconds
  };
  struct Throughput {
    Nanos at = 0;
    uint64_t total = 0;
  };
  struct Pause {
    Nanos start = 0;
    Nanos end = 0;
  };

  // What a measured round trip on an unchanged path does: the floor, the recent samples and
  // the decision to cut, keep or grow the pace (or widen the ramp).
  std::optional<std::string> step(Nanos now, Nanos round_trip, uint64_t total_read);
  std::optional<std::string> cut(Nanos now, Nanos added, Nanos floor);
  std::optional<std::string> increase(Nanos now, Nanos floor);
  void reset_for_new_path(Nanos now);
  void start_pause_if_due(Nanos now);
  void record_floor(Nanos now, Nanos round_trip);

  std::optional<double> pace_;
  std::deque<Sample> floor_;           // one per 10 s bucket, the smallest round trip seen in it
  std::deque<Nanos> recent_;           // the last 3 round trips outside pauses
  std::deque<Throughput> throughput_;  // kept just over 1 s long
  Nanos target_ = 25'000'000;
  std::optional<Nanos> hold_until_;
  std::optional<Nanos> at_floor_since_;
  double last_max_ = 0;
  std::optional<Nanos> last_message_;
  std::optional<Nanos> last_seen_;
  std::optional<Pause> pause_;
  std::optional<Nanos> last_pause_start_;
  uint32_t pauses_floorless_ = 0;
  uint32_t lost_in_a_row_ = 0;
  std::optional<std::string> path_;
  Ramp ramp_;
  bool ramp_released_ = false;
  std::optional<std::string> pending_;
};

}  // namespace pelk::yielding
