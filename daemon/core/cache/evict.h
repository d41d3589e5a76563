// Batched eviction without holding the cache lock for the batch: the cache lock is taken twice per
// chunk of 64 blocks for bookkeeping, the index marks the chunk not resident in one transaction in
// between, and the evicted files go to an Unlinker. Leased blocks are never picked, and a block
// leased between the index write and the unlink loses its resident mark but keeps its file.
//
// Thread-safety: every function here is called WITHOUT `cache.mu` held; each takes it itself, only
// briefly. `index` is the caller's own connection to the drive's index, used by this thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "daemon/core/cache/cache.h"
#include "daemon/core/cache/evict_types.h"
#include "daemon/core/cache/unlinker.h"
#include "daemon/core/index/turns.h"

namespace pelk::cache {

// How many picked blocks one chunk settles under one pair of cache-lock holds.
inline constexpr size_t kEvictChunk = 64;

// Evicts the picked blocks in chunks, in order, with the index's write-lock budget set to `budget`
// for each chunk's write. An error of the touch flush or the index write ends the operation;
// chunks already done stay done.
CacheResult<EvictCounts> evict_picked_into(Cache& cache, index::Index& index, const std::vector<Picked>& picked,
                                           std::optional<int64_t> exempt, index::Duration budget, Unlinker& unlinker);

// Room for a save's staging: the given blocks, a 10 ms write budget.
CacheResult<EvictCounts> evict_room(Cache& cache, index::Index& index, const std::vector<index::HashLen>& blocks);
// A staging session's clean blocks given back: the bytes evicted.
CacheResult<uint64_t> drop_clean_unlocked(Cache& cache, index::Index& index, const std::vector<index::HashLen>& blocks);
// Clears the cache: every reclaimable block not used since the clear began, then every prefetched
// block; removed bytes are counted into counter as their files go.
CacheResult<ClearReport> clear_unlocked_counting(Cache& cache, index::Index& index, Progress counter);
// Releases a file's resident reclaimable blocks (its own pin not keeping them when exempt_own_pin).
CacheResult<ReleaseReport> release_unlocked_counting(Cache& cache, index::Index& index, int64_t file,
                                                     bool exempt_own_pin, Progress counter);

// An unlinker for the cache's drive: with a thread, reading the drive root under `cache.mu`.
std::unique_ptr<Unlinker> unlinker_for(Cache& cache, bool with_thread, Progress counter);

}  // namespace pelk::cache
