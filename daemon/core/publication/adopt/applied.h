// What one convergence pass produced: counts of the changes it applied, summed over its batches,
// and the first change it could not take in.
//
// Thread-safety: plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelk::adopt {

// A change whose manifest was refused (or, for a deferred change, found refused on a retry).
struct Refused {
  std::string public_id;
  std::string reason;
  uint64_t version = 0;
  uint64_t seq = 0;
  bool operator==(const Refused&) const = default;
};

struct Applied {
  uint64_t recorded = 0;  // applied, their versions recorded
  uint64_t skipped = 0;   // nothing to do
  uint64_t deferred = 0;  // kept in remote_ahead
  uint64_t resolved = 0;  // resolved against local work
  uint64_t retried = 0;   // deferred changes a retry applied
  uint64_t stuck = 0;     // deferred changes whose manifest a retry found refused
  std::optional<Refused> first_stuck;
  // The first change of a feed page whose manifest was refused: the feed holds there.
  std::optional<Refused> refused;
  // Heads a walk refused and went on without, in the order met: one bad head must not keep the
  // rest of a drive from being built.
  std::vector<Refused> refused_heads;
  bool operator==(const Applied&) const = default;
};

// Adds the part's six counters to the total and appends its refused heads; the total keeps its first
// stuck change and its refusal when it has them, and takes the part's otherwise.
void add(Applied& total, const Applied& part);

}  // namespace pelk::adopt
