/*
 * Carries the mover's requests to the cache, taking the cache's mutex for it. Drops run in chunks
 * of kHandChunk blocks and let go of the mutex between chunks, so other threads get a turn; an
 * error ends the run, and blocks already dropped stay dropped.
 */
#include "daemon/core/cache/hand.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace pelk::cache {

CacheResult<uint64_t> CacheHand::drop_clean(const std::vector<stores::mover::Entry>& blocks) {
  uint64_t dropped = 0;
  for (size_t at = 0; at < blocks.size(); at += kHandChunk) {
    size_t end = std::min(blocks.size(), at + kHandChunk);
    std::lock_guard<std::mutex> hold(cache_.mu);
    bool usable = !cache_.disk_unusable();
    for (size_t i = at; i < end; ++i) {
      const stores::mover::Entry& e = blocks[i];
      // With the storage disk unusable, a block not held on the mac side is passed over and stays
      // counted.
      if (!usable && !cache_.stores.mac.holds(e.hash)) continue;
      auto lock = cache_.blocks_exclusive();
      if (!lock) return Err(CacheError(std::move(lock).error()));
      PELK_ASSIGN(bool gone, cache_.drop_object_held(e.hash, e.len, !usable));
      if (gone) dropped += e.len;
    }
  }
  return dropped;
}

CacheResult<uint64_t> CacheHand::drop_damaged(const std::vector<stores::mover::Entry>& blocks) {
  uint64_t given_back = 0;
  for (size_t at = 0; at < blocks.size(); at += kHandChunk) {
    size_t end = std::min(blocks.size(), at + kHandChunk);
    std::vector<index::HashLen> chunk;
    for (size_t i = at; i < end; ++i) chunk.push_back(index::HashLen{blocks[i].hash, blocks[i].len});
    std::lock_guard<std::mutex> hold(cache_.mu);
    PELK_ASSIGN(uint64_t bytes, cache_.drop_damaged(chunk));
    given_back += bytes;
  }
  return given_back;
}

std::vector<stores::mover::Entry> CacheHand::shipped(size_t most) {
  std::shared_ptr<Undrained> queue;
  {
    std::lock_guard<std::mutex> hold(cache_.mu);
    // Sharing ownership keeps the queue alive while take runs without the cache's mutex.
    queue = cache_.undrained;
  }
  std::vector<stores::mover::Entry> out;
  for (const Shipped& s : queue->take(most)) out.push_back(stores::mover::Entry{s.hash, s.len});
  return out;
}

}  // namespace pelk::cache
