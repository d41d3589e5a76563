// Operation ids: a failed operation's log line and reply carry the same id, so the two can be
// matched. The id is this process's 24-bit run tag above a 24-bit sequence number; the tag tells
// apart the lines of different daemon runs and is no secret.
//
// Thread-safety: minting is a lock-free atomic step; the run tag is computed once, by the first
// caller, and read by all others.
#pragma once

#include <cstdint>
#include <string>

namespace pelk::ops {

class OpId {
 public:
  // The next id of this process: the run tag and the low 24 bits of a process-wide counter, so
  // the sequence wraps every 16,777,216 operations while the tag stays.
  static OpId mint();
  // The id for a run tag and a sequence number (both cut to 24 bits).
  static constexpr OpId of(uint64_t tag, uint64_t sequence) {
    return OpId(((tag & kLow24) << 24) | (sequence & kLow24));
  }

  constexpr uint64_t value() const { return value_; }
  constexpr uint64_t tag() const { return value_ >> 24; }
  constexpr uint64_t sequence() const { return value_ & kLow24; }
  // Twelve lower-case hex digits with leading zeros: a tag of a1b2c3 with sequence 5 is a1b2c3000005.
  std::string display() const;

  constexpr bool operator==(const OpId&) const = default;

 private:
  static constexpr uint64_t kLow24 = 0xFFFFFF;
  constexpr explicit OpId(uint64_t value) : value_(value) {}
  uint64_t value_;
};

// This process's run tag, computed on first use from the wall clock and the process id.
uint64_t run_tag();
// The tag for a wall-clock reading (nanoseconds since 1970, wrapped to 64 bits) and a process id:
// the id spread by the golden-ratio constant, mixed with the time through SplitMix64's finalizer,
// low 24 bits kept.
uint64_t run_tag_from(uint64_t nanos, uint64_t pid);

}  // namespace pelk::ops
