// Making room for a save's staging without holding the cache lock across the eviction.
//
// Thread-safety: called WITHOUT `cache.mu` held; it takes the lock itself, only for its decisions
// and bookkeeping. `index` is the caller's own connection to the drive's index.
#pragma once

#include <cstdint>

#include "daemon/core/cache/cache.h"

namespace pelk::cache {

// The most rows of the index's eviction order one call reads.
inline constexpr uint32_t kStageRoomRows = 2048;
// Rows per page of the eviction order, and speculative candidates taken at the end of a lap.
inline constexpr uint32_t kStageRoomPage = 256;
// Entries taken from the undrained queue at a time.
inline constexpr size_t kUndrainedTake = 64;
// A staged file is written in batches of this many bytes.
inline constexpr uint64_t kStageBatchBytes = 67108864;

// Makes room on this Mac's disk for `needed` bytes of a save in the same way as
// Cache::make_room_for_save, evicting through evict_room so the cache lock is held only per chunk.
CacheResult<void> make_room_to_stage_unlocked(Cache& cache, index::Index& index, uint64_t needed);

}  // namespace pelk::cache
