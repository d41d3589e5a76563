/*
 * Evicts blocks in chunks so that neither the index write nor the file removal runs under the
 * cache lock. Each caller turns its choice of blocks into a list of Picked, and evict_picked_into
 * feeds it to evict_chunk, which filters under the lock, writes the index without it, then settles
 * the counts under it again. Files go to an Unlinker only after the index has let the blocks go.
 * Clearing and releasing read the bytes still kept once their unlinker is gone, so their reports
 * describe the state after the removals.
 */
#include "daemon/core/cache/evict.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <utility>

#include "daemon/core/cache/carried_index.h"
#include "daemon/core/cache/in_flight.h"

namespace pelk::cache {

namespace {

constexpr uint32_t kClearPageRows = 256;
constexpr int32_t kBulkAutocheckpoint = 8192;

// Subtracts but stops at zero, so a figure that has fallen behind cannot wrap to a huge one: 100
// less 150 is 0.
uint64_t minus(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

// These picks carry no expected last use, so evicting them does not call for a touch flush.
std::vector<Picked> picked_from(const std::vector<index::HashLen>& blocks) {
  std::vector<Picked> out;
  out.reserve(blocks.size());
  for (const index::HashLen& b : blocks) out.push_back(Picked{b.hash, b.len, std::nullopt});
  return out;
}

// Evicts one chunk; the in-flight count is held from the first look until resident is settled.
CacheResult<EvictCounts> evict_chunk(Cache& cache, index::Index& index, std::span<const Picked> chunk,
                                     std::optional<int64_t> exempt, index::Duration budget, Unlinker& unlinker) {
  EvictCounts counts;
  std::vector<Picked> kept;
  std::optional<InFlight> in_flight;
  {
    std::lock_guard<std::mutex> hold(cache.mu);
    bool unusable = cache.disk_unusable();
    for (const Picked& p : chunk) {
      // While the disk is unusable, a block the mac store does not hold stays resident and is only
      // counted as skipped.
      if (unusable && !cache.stores.mac.holds(p.hash)) {
        counts.skipped_bytes += p.size;
        continue;
      }
      if (cache.leases.count(p.hash) != 0) continue;
      kept.push_back(p);
    }
    // Entered before the lock is let go. From the index write until the second hold,
    // cache.resident still counts blocks that the index has already marked as gone, and this
    // covers that span.
    in_flight.emplace(cache.batches_in_flight);
  }
  if (kept.empty()) return counts;
  // A pick with an expected last use is judged against the index, so touches still waiting in the
  // cache are written first; otherwise a recent use could be missed.
  bool expects = std::any_of(kept.begin(), kept.end(), [](const Picked& p) { return p.expected_last_use.has_value(); });
  if (expects) PELK_TRY(write_touches_unlocked(cache, index));
  std::vector<index::EvictEntry> entries;
  entries.reserve(kept.size());
  for (const Picked& p : kept) entries.push_back(index::EvictEntry{p.hash, p.expected_last_use});
  // No cache lock is held here, so readers can go on while this waits for its turn to write. Flag
  // i answers for kept[i].
  auto flags = index::with_write_wait(budget, [&] { return index.evict_each(entries, exempt); });
  if (!flags) return Err(carry_index(std::move(flags).error()));

  std::optional<Unlinks> batch;
  {
    std::lock_guard<std::mutex> hold(cache.mu);
    for (size_t i = 0; i < kept.size() && i < flags->size(); ++i) {
      // An unset flag means the index did not evict the block, so its hot entry, its bytes and its
      // file are left alone.
      if (!(*flags)[i]) continue;
      const Picked& p = kept[i];
      cache.hot.remove(p.hash);
      cache.resident = minus(cache.resident, p.size);
      ++counts.blocks;
      counts.bytes += p.size;
      // A reader that leased it meanwhile keeps its file; the scrub takes it once unclaimed.
      if (cache.leases.count(p.hash) == 0) cache.pending_unlinks.push_back(index::HashLen{p.hash, p.size});
    }
    // Takes all that is pending in the cache, which need not be this chunk's blocks alone.
    batch = cache.take_unlinks();
  }
  // The figures are settled by now, so the count ends before the files are handed on and does not
  // cover their removal.
  in_flight.reset();
  if (batch) unlinker.hand(std::move(*batch), index);
  return counts;
}

// Which rows of one clearing page are picked (reclaimable, not used after `newest`), and whether
// the walk goes on after this page.
struct ClearPage {
  std::vector<Picked> picked;
  bool go_on = false;
};
// Relies on rows coming in rising order of stamp, as the last row decides whether later pages can
// still hold old enough blocks.
ClearPage plan_clear_page(const std::vector<index::EvictionRow>& rows, int64_t newest, uint32_t page_rows) {
  ClearPage page;
  for (const index::EvictionRow& r : rows) {
    if (r.may_go && r.stamp <= newest) page.picked.push_back(Picked{r.hash, r.len, r.stamp});
  }
  // A full page of 256 rows ending at stamp 90 with newest at 100 goes on; 255 rows, or a last
  // stamp of 101, ends the walk. The size test comes first, so back() is not called on an empty
  // page.
  page.go_on = rows.size() == page_rows && rows.back().stamp <= newest;
  return page;
}

}  // namespace

// Takes no lock itself; evict_chunk calls it with cache.mu held. The hashes and sizes match by
// position, and root and stores go along so that the batch can be worked on after the lock is
// released.
std::optional<Unlinks> Cache::take_unlinks() {
  if (pending_unlinks.empty()) return std::nullopt;
  Unlinks u{root, stores, {}, {}};
  u.hashes.reserve(pending_unlinks.size());
  u.sizes.reserve(pending_unlinks.size());
  for (const index::HashLen& p : pending_unlinks) {
    u.hashes.push_back(p.hash);
    u.sizes.push_back(p.len);
  }
  pending_unlinks.clear();
  return u;
}

std::unique_ptr<Unlinker> unlinker_for(Cache& cache, bool with_thread, Progress counter) {
  if (!with_thread) return std::make_unique<Unlinker>(std::move(counter));
  std::string root;
  {
    std::lock_guard<std::mutex> hold(cache.mu);
    root = cache.root;
  }
  return std::make_unique<Unlinker>(root, true, std::move(counter));
}

CacheResult<EvictCounts> evict_picked_into(Cache& cache, index::Index& index, const std::vector<Picked>& picked,
                                           std::optional<int64_t> exempt, index::Duration budget, Unlinker& unlinker) {
  EvictCounts total;
  // 150 picks make chunks of 64, 64 and 22. If a later chunk fails, the error is returned in place
  // of the total, though the earlier chunks stay evicted.
  for (size_t at = 0; at < picked.size(); at += kEvictChunk) {
    size_t n = std::min(kEvictChunk, picked.size() - at);
    PELK_ASSIGN(EvictCounts chunk,
                evict_chunk(cache, index, std::span<const Picked>(picked.data() + at, n), exempt, budget, unlinker));
    total += chunk;
  }
  return total;
}

CacheResult<EvictCounts> evict_room(Cache& cache, index::Index& index, const std::vector<index::HashLen>& blocks) {
  // A thread is started only when there is more than one chunk, so a small request does without
  // it.
  auto unlinker = unlinker_for(cache, blocks.size() > kEvictChunk, nullptr);
  return evict_picked_into(cache, index, picked_from(blocks), std::nullopt, index::kShortWriteBudget, *unlinker);
}

CacheResult<uint64_t> drop_clean_unlocked(Cache& cache, index::Index& index,
                                          const std::vector<index::HashLen>& blocks) {
  auto unlinker = unlinker_for(cache, blocks.size() > kEvictChunk, nullptr);
  PELK_ASSIGN(EvictCounts counts, evict_picked_into(cache, index, picked_from(blocks), std::nullopt,
                                                    index::kDefaultWriteBudget, *unlinker));
  return counts.bytes;
}

CacheResult<ClearReport> clear_unlocked_counting(Cache& cache, index::Index& index, Progress counter) {
  if (auto set = index.set_autocheckpoint(kBulkAutocheckpoint); !set) return Err(carry_index(std::move(set).error()));
  PELK_TRY(write_touches_unlocked(cache, index));
  // Read after the touches are written, so uses noted before the clear fall at or below this
  // stamp. Blocks stamped later are passed over by the walk below.
  auto newest = index.newest_use();
  if (!newest) return Err(carry_index(std::move(newest).error()));

  ClearReport report;
  {
    auto unlinker = unlinker_for(cache, true, std::move(counter));
    std::optional<index::StampCursor> cursor;
    while (true) {
      auto rows = index.eviction_page(cursor, kClearPageRows);
      if (!rows) return Err(carry_index(std::move(rows).error()));
      if (rows->empty()) break;
      ClearPage page = plan_clear_page(*rows, *newest, kClearPageRows);
      PELK_ASSIGN(EvictCounts c,
                  evict_picked_into(cache, index, page.picked, std::nullopt, index::kDefaultWriteBudget, *unlinker));
      report.blocks += c.blocks;
      report.bytes += c.bytes;
      if (!page.go_on) break;
      // Moves past the last row seen and not the last one picked, so rows that may not go cannot
      // hold the walk on the same page.
      cursor = index::StampCursor{rows->back().stamp, rows->back().hash};
    }
    // Asked for without a practical limit, and evicted whatever their stamp, unlike the pages
    // above.
    auto speculative = index.speculative_candidates(std::numeric_limits<uint32_t>::max());
    if (!speculative) return Err(carry_index(std::move(speculative).error()));
    PELK_ASSIGN(EvictCounts c, evict_picked_into(cache, index, picked_from(*speculative), std::nullopt,
                                                 index::kDefaultWriteBudget, *unlinker));
    report.blocks += c.blocks;
    report.bytes += c.bytes;
  }  // every batch handed over is unlinked before the figures are read

  auto kept = index.kept_bytes_but(std::nullopt, std::nullopt);
  if (!kept) return Err(carry_index(std::move(kept).error()));
  report.unshipped = kept->unshipped;
  report.staged = kept->staged;
  report.pinned = kept->pinned;
  report.retained = kept->retained;
  std::lock_guard<std::mutex> hold(cache.mu);
  if (cache.disk_unusable()) {
    uint64_t counted = kept->unshipped + kept->staged + kept->pinned + kept->retained;
    // With 1000 bytes resident and 700 in the four kept kinds, 300 are reported as other. The
    // clamp matters because the two figures are read at different moments.
    report.other = minus(cache.resident, counted);
  }
  return report;
}

CacheResult<ReleaseReport> release_unlocked_counting(Cache& cache, index::Index& index, int64_t file,
                                                     bool exempt_own_pin, Progress counter) {
  if (auto set = index.set_autocheckpoint(kBulkAutocheckpoint); !set) return Err(carry_index(std::move(set).error()));
  auto blocks = index.releasable_blocks(file, exempt_own_pin);
  if (!blocks) return Err(carry_index(std::move(blocks).error()));
  // The same exemption goes to the eviction and to the later count of kept bytes, so both treat
  // the file's own pin alike.
  std::optional<int64_t> exempt = exempt_own_pin ? std::optional<int64_t>(file) : std::nullopt;
  EvictCounts counts;
  {
    // The inner block ends the unlinker's life before the kept bytes are counted, as in the clear.
    auto unlinker = unlinker_for(cache, blocks->size() > kEvictChunk, std::move(counter));
    PELK_ASSIGN(counts,
                evict_picked_into(cache, index, picked_from(*blocks), exempt, index::kDefaultWriteBudget, *unlinker));
  }
  auto kept = index.kept_bytes_but(file, exempt);
  if (!kept) return Err(carry_index(std::move(kept).error()));
  ReleaseReport report;
  report.bytes = counts.bytes;
  report.unshipped = kept->unshipped;
  report.staged = kept->staged;
  report.pinned = kept->pinned;
  report.retained = kept->retained;
  report.skipped_bytes = counts.skipped_bytes;
  // Clamped before narrowing, so a count past 4294967295 reports that maximum and does not wrap to
  // a small number.
  report.blocks = static_cast<uint32_t>(std::min<uint64_t>(counts.blocks, std::numeric_limits<uint32_t>::max()));
  return report;
}

}  // namespace pelk::cache
