// Tuner: picks how many packs are in flight at once from the throughput each count achieved and
// from refused PUTs. It climbs from 8 by doubling (16, 32) while the rate grows by 10 %, settles
// on the cheapest count within 5 % of the best rate it saw, and after each 60-second hold tries 2
// more; 3 or more refused PUTs making over 5 % of a window back it off by a quarter and hold it 30
// seconds. A count fixed by the environment is never tuned.
//
// Times are monotonic nanoseconds the caller reads from its clock.
//
// Thread-safety: none of its own; the upload buffer keeps it behind a lock.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "daemon/core/durability/upload/stream_count.h"

namespace pelk::upload {

class Tuner {
 public:
  using Nanos = int64_t;

  explicit Tuner(StreamCount start);

  uint64_t streams() const { return count_; }
  bool fixed() const { return fixed_; }

  // Starts the window at `at` unless one is open (a fixed tuner keeps none).
  void open_window(Nanos at);
  // A pack that landed: its bytes and how long its worker took.
  void finished(uint64_t bytes, Nanos took);
  // A pack whose PUT failed.
  void failed();
  // The window did not measure the count alone: fewer packs than streams were in flight, or a
  // pace held uploads back.
  void disturb();
  // Closes the window when it is ripe (open for at least 10 s and twice the median pack time, and
  // at least twice the stream count of packs ended in it) and adjusts the count, writing a line
  // when it changes.
  void close(Nanos now);

 private:
  struct Window {
    std::vector<Nanos> took;
    std::optional<Nanos> start;
    uint64_t bytes = 0;
    uint64_t finished = 0;
    uint64_t failed = 0;
    bool disturbed = false;
  };

  // The previous reading's rate while climbing; none once settled.
  std::optional<double> climbing_from_;
  std::map<uint64_t, double> readings_;  // stream count -> MiB/s
  Window window_;
  std::optional<Nanos> hold_until_;
  uint64_t count_;
  bool fixed_;
  bool doubling_ = true;
  bool changed_ = true;  // the next window mixes counts
};

}  // namespace pelk::upload
