// Converting this Mac's older store, whose block files lie directly in blocks under the block hash
// itself, to shard folders under sealed names, without stopping saves and reads and without ever
// renaming or deleting block files of a store whose key it cannot prove.
//
// It works in batches of at most 256 flat files; each batch renames under the drive's blocks lock
// taken shared, held for at most about 50 ms at a time, so removers waiting for the exclusive lock
// get their turn. A move into a shard never replaces an existing file that verifies; a sealed copy
// that does not verify is replaced by the flat copy of the same block. The marker's version changes
// to 2 last, after the shard folders and blocks are flushed; a crash leaves every block readable
// under one of its two names, and the next run starts over.
//
// Thread-safety: safe to run beside savers and readers of the same drive in any process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "daemon/core/cache/cache_error.h"
#include "daemon/core/stores/sealed_name.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/result.h"

namespace pelk::stores {

struct Resharded {
  uint64_t renamed = 0;  // block files renamed into shards
  uint64_t removed = 0;  // flat duplicates of a verified sealed copy removed
};

// What a run did step by step, for callers that watch its pace.
struct ReshardTrace {
  std::vector<size_t> batches;       // files collected per batch
  std::vector<int64_t> hold_nanos;   // how long each shared hold of the blocks lock lasted
};

// `renames` are the system calls behind the exclusive rename into a shard. Where the volume has
// neither an exclusive rename nor hard links (the FAT family), the move checks that no sealed copy
// is there and then renames, saying so once per process: a save landing in between can lose its
// sealed copy to the flat copy's identical bytes. `clock` times each hold of the blocks lock.
Result<Resharded, cache::CacheError> reshard(const std::string& root, const Key& drive_key,
                                             ReshardTrace* trace = nullptr,
                                             const platform::RenameCalls& renames = platform::RenameCalls::live(),
                                             const platform::NanosClock& clock = platform::monotonic_nanos);

// Runs `run` until it succeeds, is refused (a Names error: no later try renames what this one would
// not), or has failed `attempts` times; every other failure but the last is handed to `between`
// (the caller says so and waits) before the next try. Answers the last run's result.
using ReshardRun = std::function<Result<Resharded, cache::CacheError>()>;
Result<Resharded, cache::CacheError> until_done(uint32_t attempts, const ReshardRun& run,
                                                const std::function<void(const cache::CacheError&)>& between);

}  // namespace pelk::stores
