// Eviction candidates and reclaim accounting: the rows and sums the cache and the daemon's
// unreclaimable-space worker read.
//
// Thread-safety: plain values.
#pragma once

#include <cstdint>
#include <optional>

#include "daemon/core/index/blocks/residency.h"

namespace pelk::index {

// More candidate hashes than this and the fast count of unreclaimable bytes is not attempted.
inline constexpr int64_t kCandidateCap = 4096;

struct EvictionRow {
  Hash hash{};
  uint32_t len = 0;
  int64_t stamp = 0;
  bool may_go = false;
  bool operator==(const EvictionRow&) const = default;
};

struct ColdRow {
  Hash hash{};
  uint32_t len = 0;
  int64_t stamp = 0;
};

// Why resident bytes may not be reclaimed; each object is counted under its first reason.
struct KeptBytes {
  uint64_t unshipped = 0;
  uint64_t staged = 0;
  uint64_t pinned = 0;
  uint64_t retained = 0;
  bool operator==(const KeptBytes&) const = default;
};

struct TrashHeld {
  uint64_t bytes = 0;
  std::optional<int64_t> earliest_expiry;  // unix seconds
  bool operator==(const TrashHeld&) const = default;
};

}  // namespace pelk::index
