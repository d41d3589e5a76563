// Planning a staging batch: which chunks of a save must be written as block files, how many bytes
// that writes (the room to reserve), and how many bytes the batch adds to the cache once claimed.
//
// Thread-safety: a StagePlanner is a copy of the drive's store set taken under the cache lock and
// used without it, by one thread at a time; the index connection passed in is the caller's.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "daemon/core/cache/cache_error.h"
#include "daemon/core/cache/space.h"
#include "daemon/core/cache/stage_write.h"
#include "daemon/core/stores/stores.h"
#include "platform/result.h"

namespace pelk::index {
class Index;
}

namespace pelk::cache {

using DedupSet = std::set<cipher::Hash>;

struct StagePlan {
  uint64_t new_bytes = 0;          // chunks whose block the index does not have resident
  uint64_t write_bytes = 0;        // chunks whose file this Mac's store does not have yet
  std::vector<size_t> positions;   // in the caller's chunk list, of the chunks to write
};

// Plans the chunks in order. A hash met before (in `dedup`, which gains every hash planned) is
// passed over; a block resident in the index whose file this Mac's store has is passed over too; a
// block resident whose file is missing is written again. Index errors are answered.
Result<StagePlan, CacheError> plan_with(index::Index& index, const stores::Stores& stores,
                                        std::span<const SaveChunk> chunks, DedupSet& dedup);

class StagePlanner {
 public:
  explicit StagePlanner(stores::Stores stores) : stores_(std::move(stores)) {}

  // plan_with with this planner's store set and a dedup set of its own for this call.
  Result<StagePlan, CacheError> plan(index::Index& index, std::span<const SaveChunk> chunks) const;
  // The bytes this Mac's store is short of to take `bytes` above its save floor, when above zero.
  std::optional<uint64_t> short_by(uint64_t bytes) const;
  // The store where unsent saves go, with `bytes` reserved on its volume.
  Result<stores::Unsent, CacheError> reserve(uint64_t bytes) const;

  const stores::Stores& stores() const { return stores_; }

 private:
  stores::Stores stores_;
};

}  // namespace pelk::cache
