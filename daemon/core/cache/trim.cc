// Trimming the cache under its lock: prefetched blocks first, then the least recently used
// reclaimable blocks, a bounded number of index rows per call, and the fallback queue while the
// storage disk is unusable. The index marks a block not resident before its file goes, and only
// blocks the index calls reclaimable are ever dropped.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <string>

#include "daemon/core/cache/cache.h"
#include "daemon/core/cache/carried_index.h"
#include "platform/log.h"

namespace pelk::cache {

namespace {

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
// Rows of the eviction order one trim reads at most, and rows per page.
constexpr uint64_t kTrimRows = 2048;
constexpr uint32_t kPageRows = 256;
constexpr uint32_t kSpeculativeBatch = 16;

uint64_t minus(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }
uint64_t plus(uint64_t a, uint64_t b) { return a > kMax - b ? kMax : a + b; }
std::string mb(uint64_t bytes) { return std::to_string(bytes / 1048576); }

// Drops the blocks the index lets go, with the block-folder lock held exclusively: never a leased
// block, nor one whose only file is on an unusable storage disk. They leave the index together in
// one transaction, then their files go; answers the blocks and bytes dropped. A file that cannot
// be removed does not stop the others: the first such error is answered after them.
CacheResult<EvictCounts> drop_objects_held(Cache& c, const std::vector<index::HashLen>& blocks, bool unusable) {
  std::vector<index::HashLen> kept;
  std::vector<index::EvictEntry> entries;
  for (const index::HashLen& b : blocks) {
    if (unusable && !c.stores.mac.holds(b.hash)) continue;
    // A reader holds it: its file must stay until the read is done.
    if (c.leases.count(b.hash) != 0) continue;
    kept.push_back(b);
    entries.push_back(index::EvictEntry{b.hash, std::nullopt});
  }
  EvictCounts dropped;
  if (kept.empty()) return dropped;
  auto evicted = c.index.evict_each(entries, std::nullopt);
  if (!evicted) return Err(carry_index(std::move(evicted).error()));
  std::optional<CacheError> failed;
  for (size_t i = 0; i < kept.size() && i < evicted->size(); ++i) {
    if (!(*evicted)[i]) continue;
    c.hot.remove(kept[i].hash);
    c.resident = minus(c.resident, kept[i].len);
    ++dropped.blocks;
    dropped.bytes += kept[i].len;
    auto removed = c.stores.remove(kept[i].hash);
    if (!removed && !failed) failed = CacheError(std::move(removed).error());
  }
  if (failed) return Err(std::move(*failed));
  return dropped;
}

}  // namespace

CacheResult<void> Cache::trim() {
  if (disk_unusable()) {
    if (!said_disk_away) {
      said_disk_away = true;
      log_line("pelkos-core: cache: this drive's storage disk is not attached or cannot be written, so nothing kept "
               "on it is evicted until it is back");
    }
    while (fallback_bytes > limit) {
      PELK_ASSIGN(auto dropped, drop_fallback());
      if (!dropped.first) break;
    }
    return {};
  }
  uint64_t target = plus(limit, pinned);
  if (pins_counted) return trim_to_as(target);
  if (resident > target && !said_pin_moved) {
    said_pin_moved = true;
    log_line("pelkos-core: cache: a pin moved and what is pinned is not recounted yet, so the automatic cache is not "
             "trimmed to its limit (" +
             mb(resident) + " MB resident against " + mb(target) +
             " MB of limit plus counted pins) until the recount; the disk's safety margin still holds");
  }
  return trim_to_as(kMax);
}

CacheResult<void> Cache::trim_to_as(uint64_t target) {
  if (resident <= target) said_nothing_evictable = false;
  // The storage disk is judged once, when the first block would go.
  std::optional<bool> judged;
  auto unusable = [&] {
    if (!judged) judged = disk_unusable();
    return *judged;
  };
  auto speculative = index.speculative_bytes();
  if (!speculative) return Err(carry_index(std::move(speculative).error()));
  uint64_t prefetched = *speculative;
  if (resident <= target && prefetched <= readahead_reserve) return {};
  PELK_TRY(flush_touches());
  speculative = index.speculative_bytes();
  if (!speculative) return Err(carry_index(std::move(speculative).error()));
  prefetched = *speculative;
  if (resident <= target && prefetched <= readahead_reserve) return {};

  // Prefetched phase.
  if (prefetched > 0 && readahead_reserve == 0) {
    if (trims_without_reserve == 0) {
      log_line("pelkos-core: cache: no read-ahead reserve is set, so " + std::to_string(prefetched / 1024) +
               " KB of prefetched blocks are being discarded as they land and the reader will refetch every one of "
               "them; call set_readahead_reserve(PrefetchConfig::readahead_reserve()) on a cache a prefetcher feeds");
    }
    ++trims_without_reserve;
  }
  while (prefetched > readahead_reserve) {
    auto candidates = index.speculative_candidates(kSpeculativeBatch);
    if (!candidates) return Err(carry_index(std::move(candidates).error()));
    if (candidates->empty()) break;
    bool dropped_any = false;
    for (const index::HashLen& c : *candidates) {
      PELK_ASSIGN(bool dropped, drop_object(c.hash, c.len, unusable()));
      if (!dropped) continue;
      dropped_any = true;
      speculative_dropped += c.len;
      prefetched = minus(prefetched, c.len);
      if (prefetched <= readahead_reserve) break;
    }
    // The index would name the same blocks again: a batch that drops nothing ends the phase.
    if (!dropped_any) break;
  }

  // LRU phase.
  if (resident <= target) return {};
  uint64_t budget = kTrimRows;
  while (true) {
    if (resident <= target) return {};
    if (budget == 0) {
      say_trim_rest(target, "it reached its bound");
      return {};
    }
    auto page = index.eviction_page(evict_cursor, kPageRows);
    if (!page) return Err(carry_index(std::move(page).error()));
    budget = minus(budget, std::max<uint64_t>(page->size(), 1));
    bool any = std::any_of(page->begin(), page->end(), [](const index::EvictionRow& r) { return r.may_go; });
    std::optional<BlocksLock> lock;
    if (any) {
      auto now = blocks_exclusive_now();
      if (!now) return Err(CacheError(std::move(now).error()));
      if (!*now) {
        say_trim_rest(target, "a batch staging beside it held the block folder");
        return {};
      }
      lock = std::move(*now);
    }
    // The rows that may go, as many as bring the cache to its target, leave the index in one
    // transaction; a row the index keeps after all leaves the cache over it, and the walk goes on
    // from the last row taken.
    std::vector<index::HashLen> chosen;
    uint64_t freeing = 0;
    for (const index::EvictionRow& row : *page) {
      if (minus(resident, freeing) <= target) break;
      evict_cursor = index::StampCursor{row.stamp, row.hash};
      if (!row.may_go) continue;
      chosen.push_back(index::HashLen{row.hash, row.len});
      freeing += row.len;
    }
    if (!chosen.empty()) {
      PELK_ASSIGN(EvictCounts dropped, drop_objects_held(*this, chosen, unusable()));
      if (dropped.blocks > 0) evicted_this_lap = true;
    }
    if (resident <= target) return {};
    lock.reset();
    if (page->size() == kPageRows) continue;

    // A shorter page ends a lap.
    evict_cursor.reset();
    said_trim_rest = false;
    if (evicted_this_lap) {
      evicted_this_lap = false;
      continue;
    }
    auto candidates = index.speculative_candidates(kSpeculativeBatch);
    if (!candidates) return Err(carry_index(std::move(candidates).error()));
    if (!candidates->empty()) {
      PELK_ASSIGN(uint64_t unreclaimable, unreclaimable_bytes());
      if (unreclaimable < target) {
        bool dropped_any = false;
        for (const index::HashLen& c : *candidates) {
          if (resident <= target) break;
          PELK_ASSIGN(bool dropped, drop_object(c.hash, c.len, unusable()));
          if (!dropped) continue;
          dropped_any = true;
          speculative_dropped += c.len;
        }
        // Candidates that would not drop (readers hold them) are named again on the next lap: with
        // nothing dropped there is nothing to go on with.
        if (dropped_any) continue;
      }
    }
    if (!said_nothing_evictable) {
      ++nothing_evictable_warnings;
      log_line("warn: cache over budget (" + std::to_string(resident) + " > " + std::to_string(target) +
               ", files kept offline not counted) with nothing evictable; unsent saves exceed the budget, and none of "
               "them is evicted");
      said_nothing_evictable = true;
    }
    return {};
  }
}

void Cache::say_trim_rest(uint64_t target, std::string_view reason) {
  if (said_trim_rest) return;
  said_trim_rest = true;
  log_line("pelkos-core: cache: " + mb(minus(resident, target)) +
           " MB over its limit when a trim stopped under the lock because " + std::string(reason) +
           "; the next trims and the shared cache worker go on from there (said once a lap)");
}

CacheResult<void> Cache::make_room(const stores::Store& store, uint64_t need) {
  auto [answered, shortfall] =
      Space::shortfall(store.space ? store.space : Space::placeholder(), store.dir, need, store.floor);
  if (!answered || shortfall == 0) return {};
  if (disk_unusable()) {
    uint64_t freed = 0;
    while (freed < shortfall) {
      PELK_ASSIGN(auto dropped, drop_fallback());
      freed = plus(freed, dropped.second);
      if (!dropped.first) break;
    }
    return {};
  }
  PELK_ASSIGN(uint64_t unreclaimable, unreclaimable_bytes());
  if (minus(resident, unreclaimable) < shortfall) return {};
  return trim_to_as(resident - shortfall);
}

CacheResult<bool> Cache::drop_object(const Hash& hash, uint32_t size) {
  return drop_object(hash, size, disk_unusable());
}

CacheResult<bool> Cache::drop_object_held(const Hash& hash, uint32_t size) {
  return drop_object_held(hash, size, disk_unusable());
}

CacheResult<bool> Cache::drop_object(const Hash& hash, uint32_t size, bool unusable) {
  if (unusable && !stores.mac.holds(hash)) return false;
  auto lock = blocks_exclusive();
  if (!lock) return Err(CacheError(std::move(lock).error()));
  return drop_object_held(hash, size, unusable);
}

CacheResult<bool> Cache::drop_object_held(const Hash& hash, uint32_t size, bool unusable) {
  PELK_ASSIGN(EvictCounts dropped, drop_objects_held(*this, {index::HashLen{hash, size}}, unusable));
  return dropped.blocks > 0;
}

CacheResult<std::pair<bool, uint64_t>> Cache::drop_fallback() {
  if (fallback.empty()) return std::pair<bool, uint64_t>{false, 0};
  FallbackEntry entry = fallback.front();
  fallback.pop_front();
  fallback_bytes = minus(fallback_bytes, entry.len);
  if (entry.counted) {
    PELK_ASSIGN(bool dropped, drop_object(entry.hash, entry.len));
    return std::pair<bool, uint64_t>{true, dropped ? entry.len : 0};
  }
  auto lock = blocks_exclusive();
  if (!lock) return Err(CacheError(std::move(lock).error()));
  auto held_now = index.held(entry.hash);
  if (!held_now) return Err(carry_index(std::move(held_now).error()));
  if (*held_now && (*held_now)->kept) return std::pair<bool, uint64_t>{true, 0};
  hot.remove(entry.hash);
  bool deleted = false;
  for (const std::string& path : stores.mac.names_of(entry.hash)) {
    if (::unlink(path.c_str()) == 0) {
      deleted = true;
    } else if (errno != ENOENT) {
      return Err(CacheError(IoError::last("remove " + path)));
    }
  }
  return std::pair<bool, uint64_t>{true, deleted ? entry.len : 0};
}

}  // namespace pelk::cache
