// The drive's block cache as the mover's Hand: the mover gives back blocks that found no place
// (clean, so dropped and fetched again when read) and blocks whose copies failed its read-back, and
// takes the blocks the upload path sent while they lay on this Mac's disk.
//
// Thread-safety: called from the mover's thread WITHOUT `cache.mu` held; each call takes it itself,
// once per chunk of 16 blocks, so readers get the lock between chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "daemon/core/cache/cache.h"
#include "daemon/core/stores/mover/mover.h"

namespace pelk::cache {

// Blocks handled under one hold of the cache lock.
inline constexpr size_t kHandChunk = 16;

class CacheHand final : public stores::mover::Hand {
 public:
  explicit CacheHand(Cache& cache) : cache_(cache) {}

  // Drops each block the cache may drop (any while the storage disk is usable, else only those
  // this Mac's store holds); the bytes dropped, or the first error.
  CacheResult<uint64_t> drop_clean(const std::vector<stores::mover::Entry>& blocks) override;
  // Forgets each block's copy as lost where the index can fetch it again; the bytes given back.
  CacheResult<uint64_t> drop_damaged(const std::vector<stores::mover::Entry>& blocks) override;
  // Up to `most` entries from the front of the undrained queue, each handed out once.
  std::vector<stores::mover::Entry> shipped(size_t most) override;

 private:
  Cache& cache_;
};

}  // namespace pelk::cache
