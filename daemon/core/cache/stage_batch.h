// StageBatch: one batch of a save's blocks on its way into the store and the index without the
// cache lock: written on up to 8 threads, then flushed and claimed (recorded in the index as pending
// for the save's staging session) only while the drive's block folder is not being emptied.
//
// Thread-safety: a batch is owned by one thread at a time and used without the cache lock. Its
// hold on the cache's count of batches in flight is an atomic shared with the cache.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "daemon/core/cache/cache_error.h"
#include "daemon/core/cache/in_flight.h"
#include "daemon/core/cache/space.h"
#include "daemon/core/cache/stage_write.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/index/blocks/staging.h"
#include "daemon/core/stores/stores.h"
#include "platform/result.h"

namespace pelk::index {
class Index;
class ClaimGroup;
}

namespace pelk::cache {

// The rows a claim records for the staging session.
struct SessionRows {
  uint64_t session = 0;
  std::vector<chunk::Block> blocks;       // the session's chunk map of this claim
  std::optional<index::StagedFile> file;  // the scratch copy the save is read off
};

// The busy text of a claim that found the block folder held for an eviction.
inline constexpr const char* kFolderHeld = "the block folder is held for an eviction; the claim is asked again";

class StageBatch {
 public:
  StageBatch(std::string root, stores::Stores stores, stores::Store target, const cipher::Key& key,
             std::vector<size_t> positions, cache::Reservation reservation, uint64_t bytes, InFlight hold);
  StageBatch(StageBatch&&) noexcept = default;
  StageBatch& operator=(StageBatch&&) noexcept = default;

  // Writes the planned chunks of `chunks` (the list the plan was made over) with sync on, on up to
  // 8 threads; says so when it took 200 ms or more; then gives back the room reservation.
  Result<void, CacheError> write(std::span<const SaveChunk> chunks);

  // Flushes each receiving store once (unless flushed already) and claims every batch's blocks for
  // the session in one index transaction, checked under the block folder's lock taken shared
  // without waiting. The claimed bytes are recorded on the first batch only. `flush` says when the
  // claim reaches the device (index::ClaimFlush). A claim whose install follows is made in
  // `together`'s group commit with the claims of the drive's other commits when one is given.
  static Result<void, CacheError> settle(std::span<StageBatch* const> batches, index::Index& index,
                                         const SessionRows& rows,
                                         index::ClaimFlush flush = index::ClaimFlush::Now,
                                         index::ClaimGroup* together = nullptr);

  // The bytes the claim added to the cache, counted into `resident` when the batch ends.
  uint64_t added() const { return added_; }
  uint64_t bytes() const { return bytes_; }
  bool flushed() const { return flushed_; }
  const stores::Store& target() const { return target_; }
  // The blocks written by this batch, checked at the claim.
  const std::vector<cipher::Hash>& written() const { return written_; }

 private:
  std::string root_;
  stores::Stores stores_;
  stores::Store target_;
  cipher::Cipher cipher_;
  std::vector<size_t> positions_;
  std::optional<cache::Reservation> reservation_;
  uint64_t bytes_ = 0;
  uint64_t added_ = 0;
  bool flushed_ = false;
  std::vector<cipher::Hash> written_;
  InFlight hold_;
};

}  // namespace pelk::cache
