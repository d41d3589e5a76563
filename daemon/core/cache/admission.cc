// Admission of fetched blocks: opened with the drive key, served, written sealed into the fetch
// store and counted once the index marks them resident; held in memory while another connection
// keeps the index's write lock, so no reader waits for that write.
#include <chrono>

#include "daemon/core/cache/busy.h"
#include "daemon/core/cache/cache.h"
#include "daemon/core/cache/carried_index.h"
#include "daemon/core/cache/stage_at.h"
#include "daemon/core/index/turns.h"
#include "daemon/core/stores/volume/volume.h"
#include "platform/log.h"

namespace pelk::cache {

namespace {

// Stops at the largest value instead of wrapping, so an overflowing counter does not turn small.
uint64_t plus(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

std::string hex(const Hash& h) { return platform::to_hex(h); }

Instant now() { return std::chrono::steady_clock::now(); }

// The plaintext of sealed bytes that open under the key and match the row's hash.
CacheResult<Plain> open_sealed(const Key& key, const index::BlockRow& row, const Bytes& sealed) {
  auto opened = cipher::Cipher(key).open(row.hash, sealed);
  if (!opened) return Err(CacheError(CacheError::Corrupt{row.hash, sealed.size()}));
  return std::make_shared<const Bytes>(std::move(opened).value());
}

}  // namespace

// Opens the block, reserves room, writes the file, marks it in the index, then counts it. Success
// means the reader has the plaintext, not that the block was kept: several paths below return it
// from memory only. The counters change only after the file and index steps have succeeded.
CacheResult<Plain> Cache::admit_now(const index::BlockRow& row, const Bytes& sealed, bool speculative,
                                    bool serve_anyway) {
  PELK_ASSIGN(Plain plain, open_sealed(key, row, sealed));
  // Zero when a store already has the block; then no room is made or reserved for it.
  uint64_t need = stores.here(row.hash) ? 0 : row.len;

  auto fetch = fetch_store();
  if (!fetch) {
    if (need > 0 && !memory_only_said) {
      memory_only_said = true;
      log_line("pelkos-core: this drive's storage disk is not attached: fetched blocks go to the reader and are "
               "kept in memory only, on no disk, until it is back; files kept offline wait for it");
    }
    hot.put(row.hash, plain);
    return plain;
  }
  const stores::Store store = *fetch;
  if (auto guarded = store.guard(); !guarded) {
    if (!memory_only_said) {
      memory_only_said = true;
      log_line("pelkos-core: this drive's storage disk cannot be written (" + stores::volume::kind_text(guarded.error()) +
               "): fetched blocks go to the reader and are kept in memory only, on no disk, until it is attached again");
    }
    hot.put(row.hash, plain);
    return plain;
  }

  // Stays empty when nothing is needed. Otherwise it holds the room until the block is counted or
  // has failed.
  Reservation reservation;
  if (need > 0) {
    PELK_TRY(make_room(store, need));
    auto reserved = store.reserve(need, true);
    if (reserved) {
      reservation = std::move(reserved).value();
      clear_pressure_if_room(need);
    } else if (const auto* full = reserved.error().as<CacheError::DiskFull>()) {
      // Only the first shortage is recorded; later ones leave its facts in place while pressure is
      // set.
      if (pressure == 0) set_pressure(PressureFacts{full->mac, full->free, full->reserved, full->floor, need, store});
      // A waiting reader gets its bytes although the disk is full, and the block is not put in the
      // hot set. Other callers get the error.
      if (serve_anyway) return plain;
      return std::move(reserved).failure();
    } else {
      return std::move(reserved).failure();
    }
  }

  // Steps that keep the block; a failure among them is judged below.
  std::optional<BlocksLock> placing;
  // Stays 0 unless the index newly marks the block resident, so a block that was already counted
  // is not counted twice.
  uint64_t admitted = 0;
  // Called on the spot, so that an early return inside ends only the keeping and its error is
  // judged in one place.
  auto kept = [&]() -> CacheResult<void> {
    if (!folder_kept()) {
      // Tried, not waited for: a remover in another process must not stall the cache lock.
      auto lock = placing_lock_now(root);
      if (!lock) return Err(CacheError(std::move(lock).error()));
      if (!lock->has_value()) return Err(folder_held(root));
      placing = std::move(**lock);
    }
    // The fetched bytes opened under the key and the hash above; sealing is convergent, so they are
    // the block file's bytes as they stand, and are written without sealing the plaintext again.
    if (plain->size() != row.len) return Err(CacheError(CacheError::Corrupt{row.hash, plain->size()}));
    PELK_TRY(stage_sealed_at(store, row.hash, std::span<const uint8_t>(sealed), false));
    auto changed = index.admit_at(row.hash, speculative);
    if (!changed) return Err(carry_index(std::move(changed).error()));
    if (*changed) {
      admitted = row.len;
      return {};
    }
    if (placing) placing->release();
    // The index changed nothing. If it knows the block there is nothing left to do; if not, the
    // file just written belongs to no row.
    auto knows = index.knows(row.hash);
    if (!knows) return Err(carry_index(std::move(knows).error()));
    if (*knows) return {};
    // The block's object was dropped while it was in flight: its file would stay uncounted. With
    // the folder held elsewhere the wait for it is left to the caller, off the cache lock.
    auto exclusive = blocks_exclusive_now();
    if (!exclusive) return Err(CacheError(std::move(exclusive).error()));
    if (!exclusive->has_value()) {
      dropped_in_flight.push_back(row.hash);
      return {};
    }
    // Asked again under the exclusive lock: the block may have become known since the first look,
    // and its file must then stay.
    auto again = index.knows(row.hash);
    if (!again) return Err(carry_index(std::move(again).error()));
    if (!*again) {
      auto removed = stores.remove(row.hash);
      if (!removed) return Err(CacheError(std::move(removed).error()));
      if (*removed) {
        log_line("pelkos-core: cache: block " + hex(row.hash) +
                 " arrived after its object was dropped; the file written for it is removed rather than left "
                 "uncounted until the next start");
      }
    }
    return {};
  }();
  // Covers the early returns above. On the path that has already let go this is a second release,
  // which the lock has to allow.
  if (placing) placing->release();

  if (!kept) {
    reservation = Reservation();
    // Only a drive with its own storage disk falls back to memory here. An error that means
    // waiting goes back to the caller, which can hold the block and try again.
    if (!store.volume || held_back(kept.error())) return std::move(kept).failure();
    if (!memory_only_said) {
      memory_only_said = true;
      log_line("pelkos-core: a fetched block could not be kept on this drive's storage disk (" +
               kept.error().described() +
               "): fetched blocks go to the reader and are kept in memory only until it is attached again");
    }
    hot.put(row.hash, plain);
    return plain;
  }

  resident = plus(resident, admitted);
  if (admitted > 0) {
    auto pinned_file = index.maps_pinned(row.hash);
    // The block is already kept at this point, so failing to learn whether it is pinned is logged
    // and does not fail the admission.
    if (pinned_file) {
      if (*pinned_file) {
        pinned = plus(pinned, admitted);
        pinned_admitted = plus(pinned_admitted, admitted);
      }
      pinned_count_said = false;
    } else if (!pinned_count_said) {
      pinned_count_said = true;
      log_line("pelkos-core: cache: could not tell whether a landed block is kept offline, so it is not counted as "
               "pinned and the automatic cache may be trimmed early until the next recount (said once until a count "
               "succeeds): " +
               pinned_file.error().display());
    }
  }
  // Given back only after resident has grown, so the bytes are covered by one figure or the other
  // throughout.
  reservation = Reservation();
  // Remembers what was written to another place while the drive's disk is away, and whether it was
  // counted as resident.
  if (need > 0 && !store.volume && stores.disk_away) {
    fallback.push_back(FallbackEntry{row.hash, row.len, admitted > 0});
    fallback_bytes = plus(fallback_bytes, row.len);
  }
  // Kept on a disk, the block is loose in the hot set: it goes once reads stop.
  hot.put(row.hash, plain, stores.here(row.hash));
  // A busy index only puts the trimming off; any other error is returned, though the block itself
  // is already kept.
  if (auto trimmed = trim(); !trimmed && !index_busy(trimmed.error())) return std::move(trimmed).failure();
  return plain;
}

// Tries the blocks held earlier first, then this one. While the hold lasts, a waiting reader's
// block goes straight to memory without trying the index, so the reader does not pay the write
// wait again. Callers without a waiting reader still try, and get the error if the lock is taken.
CacheResult<Plain> Cache::admit(const index::BlockRow& row, const Bytes& sealed, bool speculative,
                                bool reader_waits) {
  retry_held(false);
  if (reader_waits && held_until && *held_until > now()) return hold_admit(row, sealed, speculative);
  auto result = index::with_write_wait(index::kShortWriteBudget,
                                       [&] { return admit_now(row, sealed, speculative, reader_waits); });
  if (reader_waits && !result && held_back(result.error())) return hold_admit(row, sealed, speculative);
  return result;
}

// Serves the block from memory and queues its sealed bytes for retry_held. Each call starts the
// hold anew.
CacheResult<Plain> Cache::hold_admit(const index::BlockRow& row, const Bytes& sealed, bool speculative) {
  PELK_ASSIGN(Plain plain, open_sealed(key, row, sealed));
  hot.put(row.hash, plain);
  held_until = now() + kHoldFor;
  say_hold_once(hold_said);
  // A block too large to hold is only served: it makes no room by dropping others.
  if (sealed.size() > kHeldMax) return plain;
  // Drops the oldest until the new one fits. With a limit of 100, blocks of 30 and 60 held and 20
  // arriving, 110 is too much; dropping the 30 leaves 80. The size check above ensures that an
  // emptied queue has room.
  while (held_bytes + sealed.size() > kHeldMax && !held.empty()) {
    HeldAdmission oldest = std::move(held.front());
    held.pop_front();
    held_bytes -= oldest.sealed.size();
    ++held_dropped;
    log_line("pelkos-core: cache: block " + hex(oldest.row.hash) +
             " was served to its reader but not kept: too many blocks wait on the index's write lock (" +
             std::to_string(held_dropped) + " in all); a later read fetches it again");
  }
  held.push_back(HeldAdmission{sealed, row, speculative});
  held_bytes += sealed.size();
  return plain;
}

// Admits the held blocks from the oldest on. Without force it does nothing until the hold has run
// out.
void Cache::retry_held(bool force) {
  if (held.empty()) return;
  if (!force && held_until && *held_until > now()) return;
  uint64_t kept = 0;
  while (!held.empty()) {
    HeldAdmission next = std::move(held.front());
    held.pop_front();
    // Taken off before the attempt; put back below if the block has to wait longer.
    held_bytes -= next.sealed.size();
    auto result = index::with_write_wait(index::kShortWriteBudget,
                                         [&] { return admit_now(next.row, next.sealed, next.speculative, true); });
    if (result) {
      ++kept;
      continue;
    }
    // Still locked: the block returns to the front, which keeps the order, and a new hold begins.
    // The rest are not tried, since each would spend the write wait again.
    if (held_back(result.error())) {
      held_bytes += next.sealed.size();
      held.push_front(std::move(next));
      held_until = now() + kHoldFor;
      return;
    }
    // Any other error gives up this block alone, and the loop goes on with the next.
    log_line("pelkos-core: cache: block " + hex(next.row.hash) + " was served to its reader but could not be kept "
             "afterwards: " + result.error().text());
  }
  // The queue is empty, so the next reader's block tries the index directly.
  held_until.reset();
  if (kept > 0) {
    log_line("pelkos-core: cache: the index's write lock is free again: " + std::to_string(kept) +
             " block(s) served meanwhile are kept now (" + std::to_string(held_dropped) +
             " not kept for want of room to hold them, " + std::to_string(touches_dropped) +
             " recency touches dropped)");
  }
  // Lets the next hold be logged again.
  hold_said = false;
}

// Admits a block no reader waits for. Room is checked before the block is opened, so a refused one
// costs no decryption. If there is no fetch store or the headroom cannot be read, the check is
// passed over and admit_now decides. A locked index is returned as an error, not held.
CacheResult<Plain> Cache::admit_warm(const index::BlockRow& row, const Bytes& sealed) {
  uint64_t need = stores.here(row.hash) ? 0 : row.len;
  if (need > 0) {
    if (auto fetch = fetch_store()) {
      auto opp = Space::opportunistic_headroom(fetch->space ? fetch->space : Space::placeholder(), fetch->dir,
                                               fetch->floor);
      if (opp && opp->headroom < need) {
        return Err(CacheError(CacheError::DiskFull{need, opp->free, opp->reserved, fetch->floor, !fetch->volume}));
      }
    }
  }
  retry_held(false);
  return index::with_write_wait(index::kShortWriteBudget, [&] { return admit_now(row, sealed, true, false); });
}

// Room that could be freed counts as available: with 30 free and 20 reclaimable, a need of 70 is
// short by 20 and a need of 40 by 0.
CacheResult<Admission> Cache::admission(uint64_t needed) {
  PELK_ASSIGN(Room r, room());
  uint64_t total = plus(r.headroom, r.reclaimable);
  return Admission{needed, total, needed > total ? needed - total : 0};
}

Loader Cache::loader() const { return Loader(stores, key); }

}  // namespace pelk::cache
