// The start-up scrub of a drive's block stores: removes what a crash or a failed operation left
// behind — temporary files of block writes that never reached their place, and block files whose
// index rows say they are not resident — but only files last modified before a cutoff (the
// daemon's own start), so nothing the running daemon is writing is touched.
//
// It deletes by name only when this Mac's store is proven to belong to the drive key, refuses to
// judge anything against an index that knows no files, and never deletes a sealed block file that
// no row claims and that does not open under the drive key (it counts it as foreign instead).
//
// Thread-safety: runs on the calling thread with an index connection of its own and no cache lock.
// It takes the drive's blocks lock exclusively (behind the turnstile) once for the partial files
// and once per batch of block files, re-checking residency under it, so a block admitted or claimed
// meanwhile keeps its file.
#pragma once

#include <time.h>

#include <cstdint>
#include <string>

#include "daemon/core/cache/cache_error.h"
#include "daemon/core/sealing/cipher/derive.h"
#include "platform/result.h"

namespace pelk::index {
class Index;
}

namespace pelk::cache {

struct ScrubReport {
  uint64_t partial = 0;    // temporary files removed
  uint64_t unclaimed = 0;  // block files of blocks not resident, removed
  uint64_t foreign = 0;    // sealed block files no row claims that do not open: left on disk
  uint64_t bytes = 0;      // sizes of every removed file

  bool operator==(const ScrubReport&) const = default;
};

// Block files are looked at this many at a time, each batch deleted under one exclusive hold.
inline constexpr size_t kScrubBatch = 1024;

// Scrubs the drive at root (its store set opened afresh with the drive key, the storage record read
// from the root) against `index`, removing only files modified before `cutoff`.
Result<ScrubReport, CacheError> scrub_before(const std::string& root, const cipher::Key& key, index::Index& index,
                                             const struct timespec& cutoff);

}  // namespace pelk::cache
