// Where a byte of a compacted pack went. The new pack holds the moved ranges concatenated in
// order; adjacent ranges (one ending where the next begins) form one run, and a byte at `offset` of
// the old pack lies at (the lengths of every range before its run) + (offset - the run's start).
//
// Thread-safety: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "daemon/core/durability/compact/authority.h"

namespace pelk::compact {

// A run of adjacent moved ranges: [start, end) of the old pack, landing at `at` in the new one.
struct Run {
  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t at = 0;
  bool operator==(const Run&) const = default;
};

std::vector<Run> runs_of(const std::vector<Range>& ranges);

// The offset in the new pack of the old range [offset, offset + length) when one run holds all of
// it; none otherwise (and for an empty range or one past the end of the offset space).
std::optional<uint64_t> mapped(const std::vector<Range>& ranges, uint64_t offset, uint64_t length);

}  // namespace pelk::compact
