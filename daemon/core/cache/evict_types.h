// The records that trimming, batched eviction and the readiness check's settling pass around.
//
// Thread-safety: plain values.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "daemon/core/sealing/cipher/derive.h"

namespace pelk::cache {

// A block chosen for batched eviction. With an expected last use the index evicts it only while its
// recency stamp still equals it, so a block read after it was picked stays.
struct Picked {
  cipher::Hash hash{};
  uint32_t size = 0;
  std::optional<int64_t> expected_last_use;
};

struct EvictCounts {
  uint64_t blocks = 0;
  uint64_t bytes = 0;
  uint64_t skipped_bytes = 0;  // blocks whose only file is on an unusable storage disk
  EvictCounts& operator+=(const EvictCounts& o) {
    blocks += o.blocks;
    bytes += o.bytes;
    skipped_bytes += o.skipped_bytes;
    return *this;
  }
  bool operator==(const EvictCounts&) const = default;
};

// What clearing the cache evicted, and the bytes that stay by reason.
struct ClearReport {
  uint64_t blocks = 0;
  uint64_t bytes = 0;
  uint64_t unshipped = 0;
  uint64_t staged = 0;
  uint64_t pinned = 0;
  uint64_t retained = 0;
  // The other resident bytes; with the storage disk unusable, what stays resident beyond the four
  // figures before it.
  uint64_t other = 0;
};

// What releasing a file's blocks evicted, and what of it stays.
struct ReleaseReport {
  uint64_t bytes = 0;
  uint64_t unshipped = 0;
  uint64_t staged = 0;
  uint64_t pinned = 0;
  uint64_t retained = 0;
  uint64_t skipped_bytes = 0;
  uint32_t blocks = 0;
};

// What reading one resident pinned block back found.
enum class VerifyKind : uint8_t {
  Intact,
  Failed,     // failed verification or did not read
  Uncertain,  // an error that says nothing about the bytes
  Unverified,
};

struct Verification {
  cipher::Hash hash{};
  uint32_t size = 0;
  VerifyKind kind = VerifyKind::Unverified;
  std::string description;
};

// The decision per block: 0 intact, 1 unclaimed (fetched again when read), 2 left on disk as found
// (it failed and nothing can fetch it again), 3 left alone.
struct SettleReport {
  std::map<cipher::Hash, uint8_t> decisions;
  uint64_t blocks_unclaimed = 0;
  uint64_t bytes_unclaimed = 0;
};

}  // namespace pelk::cache
