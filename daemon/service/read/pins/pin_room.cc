/*
 * Compares the bytes an item still lacks with the bytes the disk can take, for a new pin and for
 * one that failed earlier. The index is read first and the cache second, and neither lock is held
 * while the other is waited for. Sums stop at all ones instead of wrapping, so an unknown headroom
 * counts as endless room.
 */
#include "daemon/service/read/pins/pin_room.h"

#include <limits>
#include <mutex>

#include "daemon/core/cache/cache.h"
#include "daemon/service/read/pins/pin_book.h"
#include "daemon/service/read/files/room.h"

namespace pelk::pins {
namespace {

uint64_t saturating_sum(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

}  // namespace

uint64_t PinRoom::free() const { return saturating_sum(headroom, room); }

Result<PinRoom, std::string> pin_room(service::Daemon& drive, int64_t id) {
  PinRoom out;
  {
    // One test picks both the lock and the index, so the separate connection is never used under
    // the main index's lock.
    service::IndexConnection& keeps = drive.keeps;
    std::unique_lock<std::mutex> held(keeps.index ? keeps.lock : *drive.index_lock);
    index::Index& ix = keeps.index ? *keeps.index : *drive.index;
    auto missing = ix.missing_bytes(id);
    if (!missing.ok()) return Err(missing.error().display());
    out.needed = *missing;
  }
  std::lock_guard<std::mutex> held(drive.cache->mu);
  auto room = drive.cache->room();
  if (!room.ok()) return Err(room.error().text());
  out.headroom = room->headroom;
  out.room = room->reclaimable;
  return out;
}

index::IndexResult<uint8_t> fits_again(index::Index& index, int64_t id, const std::string& reason, uint64_t free,
                                       uint64_t extra) {
  if (!service::lacked_room(reason)) return uint8_t{2};
  PELK_ASSIGN(uint64_t missing, index.missing_bytes(id));
  // With free 10 and extra 5, 20 missing bytes give 1 and 15 give 0.
  return uint8_t{saturating_sum(free, extra) < missing ? uint8_t{1} : uint8_t{0}};
}

bool in_free_up(service::Daemon& drive, int64_t id) {
  if (!drive.pin_book) return false;
  std::lock_guard<std::mutex> held(drive.pin_book->free_ups_lock);
  return drive.pin_book->free_ups.count(id) > 0;
}

bool freed_up(service::Daemon& drive, int64_t id) {
  if (!drive.pin_book) return false;
  std::lock_guard<std::mutex> held(drive.pin_book->free_ups_lock);
  auto at = drive.pin_book->free_ups.find(id);
  // An item pinned again stays in the map, so in_free_up still finds it while this returns false.
  return at != drive.pin_book->free_ups.end() && !at->second.kept_again;
}

}  // namespace pelk::pins
