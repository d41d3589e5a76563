// Committing a local file at once, and the two orders it can take.
//
// The exact order cuts and hashes the whole file, counts the bytes it will write, makes room for
// them, reserves them and only then writes. When the volume plainly has room for every byte the
// file could add (its size plus the sealing overhead of the most blocks it can cut into), the
// commit reserves that bound without making room and writes each window of chunks while the next
// is cut. Both install the same map and write the same block files; a bound that cannot be
// reserved falls back to the exact order, so a save that fits only after eviction still lands.
//
// Thread-safety: as Cache::commit_file_to: the caller holds the cache's `mu` for the whole call.
#pragma once

#include <cstdint>
#include <string>

#include "daemon/core/cache/cache.h"

namespace pelk::cache {

enum class CommitWay {
  bound_first,  // write while cutting when the bound is reserved at once, else the exact order
  exact,        // always the exact order
};

// The most new sealed bytes a file of `size` bytes can add: every byte, plus the nonce and tag of
// the most blocks it can be cut into (one per minimum chunk, and a shorter last one).
uint64_t commit_bound(uint64_t size);

// Cache::commit_file_to with the order chosen (Cache::commit_file_to is bound_first).
CacheResult<index::Installed> commit_file_by(Cache& cache, const index::Install& target, const std::string& path,
                                             CommitWay way);

}  // namespace pelk::cache
