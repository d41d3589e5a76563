/*
 * Frees disk space on this Mac ahead of a save, then cuts the file into blocks, writes the new
 * ones in batches and records them in the index. Both room makers start from the ledger's
 * shortfall and choose a way by the state of the drive's stores: make_room_for_save works on the
 * cache directly, while make_room_to_stage_unlocked copies what it needs under the lock and evicts
 * without it. Neither promises the whole amount, since running out of candidates still answers
 * success. Each batch therefore reserves its own bytes before it writes.
 */
#include "daemon/core/cache/stage.h"

#include <sys/stat.h>

#include <algorithm>

#include "daemon/core/cache/carried_index.h"
#include "daemon/core/cache/evict.h"
#include "daemon/core/sealing/chunk/chunker.h"
#include "platform/clock.h"
#include "platform/log.h"

namespace pelk::cache {
namespace {

constexpr int64_t kSlowMillis = 200;

// Floored at 0, so an overshoot cannot wrap round: minus(3, 5) is 0.
uint64_t minus(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }
// Rounds up, so one byte reads as 1 MB and 1048577 bytes as 2 MB.
uint64_t mb_up(uint64_t bytes) { return (bytes + 1048575) / 1048576; }

// How room is made for a save, by where the drive's blocks live now.
enum class Way {
  Undrained,  // take blocks of saves that already uploaded off this Mac's disk
  Fallback,   // trim what the storage disk's absence left on this Mac's disk
  Trim,       // trim the cache
};

// The order of the tests matters: an unusable storage disk with no fallback on this Mac, or a save
// store with its volume set, means Undrained even where a later test would also match. When the
// disk is unusable the save store is this Mac's own.
Way way_for(const Cache& c) {
  const bool unusable = c.disk_unusable();
  const stores::Store& save_store = c.stores.disk && !unusable ? *c.stores.disk : c.stores.mac;
  if ((unusable && !c.stores.fallback_mac) || save_store.volume) return Way::Undrained;
  if (unusable) return Way::Fallback;
  return Way::Trim;
}

// The bytes this Mac's store is short of for `needed` above its save floor; 0 when it cannot tell.
uint64_t mac_shortfall(const stores::Store& mac, uint64_t needed) {
  // The lower of the two floors counts, so a save may go below the ordinary floor when save_floor
  // is smaller. With 100 bytes free, 20 reserved, a floor of 30 and 60 needed, the shortfall is 30
  // + 60 + 20 - 100 = 10.
  auto [answered, bytes] = Space::shortfall(mac.space, mac.dir, needed, std::min(mac.floor, mac.save_floor));
  return answered ? bytes : 0;
}

void say_uploaded_taken_off(uint64_t blocks, uint64_t bytes) {
  log_line("pelkos-core: this Mac's disk is at its floor: " + std::to_string(blocks) +
           " block(s) of saves that already uploaded (" + std::to_string(mb_up(bytes)) +
           " MB) were taken off it, before the drain moved them to this drive's storage disk, to make room for a new "
           "save; they download again when read");
}

Result<uint64_t, CacheError> unreclaimable_now(const std::optional<uint64_t>& set, LastCount& last,
                                               index::Index& index, uint64_t resident) {
  // A figure already set wins and spares the index the count.
  if (set) return *set;
  return last.resolve(index, resident);
}

// Picks from `rows` in order until their bytes cover `wanted`; answers how many rows it walked.
template <class Row, class Take, class Pick>
size_t pick_until(const std::vector<Row>& rows, uint64_t wanted, Take take, Pick pick) {
  uint64_t picked = 0;
  size_t walked = 0;
  for (const Row& r : rows) {
    // Tested before each row, so the last pick may overshoot: for 100 wanted and rows of 60 bytes,
    // two are picked and 2 is answered. Rows that take refuses are walked too, but add no bytes.
    if (picked >= wanted) break;
    ++walked;
    if (take(r)) {
      picked += pick(r);
    }
  }
  return walked;
}

}  // namespace

// ---- Batches ----

StagePlanner Cache::stage_planner() const { return StagePlanner(stores); }

CacheResult<StageBatch> Cache::stage_admit(StagePlan plan, Result<stores::Unsent, CacheError> outcome) {
  // A failed reservation ends here, before any batch exists. On success the reservation moves into
  // the batch, which keeps the bytes promised until stage_end drops it.
  auto noted = note_reserve(plan.write_bytes, std::move(outcome));
  if (!noted) return std::move(noted).failure();
  stores::Unsent unsent = std::move(noted).value();
  return StageBatch(root, stores, std::move(unsent.store), key, std::move(plan.positions),
                    std::move(unsent.reservation), plan.write_bytes, InFlight(batches_in_flight));
}

void Cache::stage_end(StageBatch batch) {
  // Written bytes join the resident total only now; until then the batch alone carries their
  // count.
  resident += batch.added();
  // Dropping the batch gives back what it still holds: its reservation and its count in flight.
}

// ---- Room for saves ----

CacheResult<void> Cache::make_room_for_save(uint64_t needed) {
  const uint64_t short_by = mac_shortfall(stores.mac, needed);
  if (short_by == 0) return {};
  switch (way_for(*this)) {
    case Way::Undrained: {
      const bool unusable = disk_unusable();
      uint64_t freed = 0, dropped = 0;
      while (freed < short_by) {
        // Taking removes the entries from the queue, so whatever is not examined has to be handed
        // back on each way out of this loop.
        std::vector<Shipped> taken = undrained->take(kUndrainedTake);
        if (taken.empty()) break;
        size_t examined = 0;
        for (const Shipped& s : taken) {
          if (freed >= short_by) break;
          ++examined;
          // A block this Mac does not hold frees nothing here, and its entry is not handed back.
          if (!stores.mac.holds(s.hash)) continue;
          auto gone = drop_object(s.hash, s.len, unusable);
          if (!gone) {
            undrained->give_back(std::vector<Shipped>(taken.begin() + static_cast<ptrdiff_t>(examined), taken.end()));
            return std::move(gone).failure();
          }
          if (*gone) {
            ++dropped;
            freed += s.len;
          }
        }
        // If the third of 64 entries covers the shortfall, the other 61 return to the queue.
        undrained->give_back(std::vector<Shipped>(taken.begin() + static_cast<ptrdiff_t>(examined), taken.end()));
      }
      if (dropped > 0) say_uploaded_taken_off(dropped, freed);
      return {};
    }
    case Way::Fallback:
      return make_room(stores.mac, needed);
    case Way::Trim: {
      PELK_ASSIGN(uint64_t unreclaimable, unreclaimable_now(unreclaimable_set, *last_count, index, resident));
      const uint64_t reclaimable = minus(resident, unreclaimable);
      // The target is the resident total less what is both short and reclaimable: with 1000
      // resident, 900 unreclaimable and 300 short, it trims to 900. As reclaimable never exceeds
      // resident, the subtraction cannot wrap.
      return trim_to_as(resident - std::min(reclaimable, short_by));
    }
  }
  return {};
}

CacheResult<void> make_room_to_stage_unlocked(Cache& cache, index::Index& index, uint64_t needed) {
  Way way = Way::Trim;
  uint64_t short_by = 0, resident = 0;
  std::optional<uint64_t> unreclaimable_set;
  std::optional<index::StampCursor> cursor;
  std::shared_ptr<LastCount> last_count;
  std::shared_ptr<Undrained> undrained;
  stores::Store mac;
  {
    // Everything the eviction needs is copied in this one hold, so the choice of way and its
    // figures agree. last_count and undrained are shared pointers: the copies keep the objects
    // alive and still refer to the cache's own.
    std::lock_guard<std::mutex> hold(cache.mu);
    mac = cache.stores.mac;
    short_by = mac_shortfall(mac, needed);
    if (short_by == 0) return {};
    way = way_for(cache);
    // This way runs to its end with the lock held, unlike the two below.
    if (way == Way::Fallback) return cache.make_room(mac, needed);
    resident = cache.resident;
    unreclaimable_set = cache.unreclaimable_set;
    cursor = cache.evict_cursor;
    last_count = cache.last_count;
    undrained = cache.undrained;
  }

  if (way == Way::Undrained) {
    uint64_t freed = 0, evicted = 0;
    while (freed < short_by) {
      std::vector<Shipped> taken = undrained->take(kUndrainedTake);
      if (taken.empty()) break;
      uint64_t need = short_by - freed;
      std::vector<index::HashLen> picked;
      size_t examined = 0;
      for (const Shipped& s : taken) {
        if (need == 0) break;
        ++examined;
        if (!mac.holds(s.hash)) continue;
        picked.push_back(index::HashLen{s.hash, s.len});
        need = minus(need, s.len);
      }
      // Handed back before the eviction, so that an error from evict_room cannot take the
      // unexamined entries with it.
      undrained->give_back(std::vector<Shipped>(taken.begin() + static_cast<ptrdiff_t>(examined), taken.end()));
      PELK_ASSIGN(EvictCounts counts, evict_room(cache, index, picked));
      // Counts what was really evicted, which may be less than was picked; the outer loop then
      // takes more entries.
      freed += counts.bytes;
      evicted += counts.blocks;
    }
    if (evicted > 0) say_uploaded_taken_off(evicted, freed);
    return {};
  }

  PELK_ASSIGN(uint64_t unreclaimable, unreclaimable_now(unreclaimable_set, *last_count, index, resident));
  // Asks for no more than can go: 300 short with only 100 reclaimable gives 100.
  const uint64_t wanted = std::min(minus(resident, unreclaimable), short_by);
  uint64_t missing = wanted;
  bool paged = false, lap_done = false;
  // Bounds the work of one call: 2048 rows are eight full pages of 256.
  uint32_t budget = kStageRoomRows;
  while (missing > 0 && budget > 0) {
    auto page = index.eviction_page(cursor, kStageRoomPage);
    if (!page) return Err(carry_index(std::move(page).error()));
    paged = true;
    // Each page costs at least one row, and never more than is left, so the unsigned budget cannot
    // wrap.
    budget -= std::min<uint32_t>(budget, std::max<uint32_t>(1, static_cast<uint32_t>(page->size())));
    std::vector<index::HashLen> picked;
    size_t walked = pick_until(
        *page, missing, [](const index::EvictionRow& r) { return r.may_go; },
        [&](const index::EvictionRow& r) {
          picked.push_back(index::HashLen{r.hash, r.len});
          return uint64_t{r.len};
        });
    // The cursor stops at the last row walked, not at the page's end. If ten rows of 256 were
    // enough, the other 246 are left for the next call; rows that may not go are passed over.
    if (walked > 0) cursor = index::StampCursor{(*page)[walked - 1].stamp, (*page)[walked - 1].hash};
    PELK_ASSIGN(EvictCounts counts, evict_room(cache, index, picked));
    missing = minus(missing, counts.bytes);
    // A page that is not full is the end of the eviction order. Only then, and only if bytes are
    // still missing, are speculative blocks taken.
    if (page->size() < kStageRoomPage) {
      lap_done = true;
      if (missing > 0) {
        auto prefetched = index.speculative_candidates(kStageRoomPage);
        if (!prefetched) return Err(carry_index(std::move(prefetched).error()));
        std::vector<index::HashLen> more;
        pick_until(
            *prefetched, missing, [](const index::HashLen&) { return true; },
            [&](const index::HashLen& r) {
              more.push_back(r);
              return uint64_t{r.len};
            });
        PELK_ASSIGN(EvictCounts prefetched_counts, evict_room(cache, index, more));
        {
          std::lock_guard<std::mutex> hold(cache.mu);
          cache.speculative_dropped += prefetched_counts.bytes;
        }
        missing = minus(missing, prefetched_counts.bytes);
      }
      // The next call starts a new lap from the beginning of the order.
      cursor.reset();
      break;
    }
  }

  std::lock_guard<std::mutex> hold(cache.mu);
  // Without a page read, the copied cursor is no news and must not overwrite the position another
  // call may have stored meanwhile.
  if (paged) cache.evict_cursor = cursor;
  // Cleared before the test below, so a call that ends a lap still short may speak again.
  if (lap_done) cache.said_trim_rest = false;
  if (missing > 0) {
    if (!cache.said_trim_rest) {
      log_line("pelkos-core: cache: a save near the disk's floor needed " + std::to_string(mb_up(missing)) +
               " MB more evicted than one pass could free (" + std::to_string(cache.resident / 1048576) +
               " MB resident); the next batches go on from there (said once a lap)");
    }
    cache.said_trim_rest = true;
  }
  return {};
}

// ---- Staging under the cache lock ----

CacheResult<uint64_t> Cache::stage_chunks(std::span<const SaveChunk> chunks, DedupSet& dedup) {
  platform::Stopwatch took;
  PELK_ASSIGN(StagePlan plan, plan_with(index, stores, chunks, dedup));
  // Held in unsent until this function returns, so the bytes stay promised through the writing and
  // flushing, and are given back on an error too.
  PELK_ASSIGN(stores::Unsent unsent, reserve(plan.write_bytes));
  double writing_ms = 0, flushing_ms = 0;
  if (!plan.positions.empty()) {
    PELK_TRY(write_chunks(unsent.store, cipher::Cipher(key), chunks, plan.positions));
    // The watch started before planning and reserving, so this figure includes them.
    writing_ms = took.millis();
    std::vector<cipher::Hash> written;
    for (size_t p : plan.positions) written.push_back(chunks[p].block.hash);
    PELK_TRY(unsent.store.flush_names_of(written));
    flushing_ms = took.millis() - writing_ms;
  }
  const auto total = static_cast<int64_t>(took.millis());
  if (total >= kSlowMillis) {
    log_line("pelkos-core: a staged batch of " + std::to_string(plan.positions.size()) + " new blocks (" +
             std::to_string(plan.write_bytes / 1048576) + " MB) took " + std::to_string(total) + " ms at unix ms " +
             std::to_string(platform::wall_millis()) + ": " + std::to_string(static_cast<int64_t>(writing_ms)) +
             " ms writing, " + std::to_string(static_cast<int64_t>(flushing_ms)) + " ms flushing the drive");
  }
  return plan.new_bytes;
}

CacheResult<Staged> Cache::stage_for_install(uint64_t session, const std::optional<index::StagedFile>& file, int fd,
                                             std::vector<chunk::Block> before) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Err(CacheError(IoError::last("read the size of the file to stage")));
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  // Staging resumes after the last block of before, which must therefore be in file order: an
  // offset of 8 and a length of 4 give 12. It is read here because before is moved away below.
  const uint64_t start = before.empty() ? 0 : before.back().offset + before.back().len;
  PELK_TRY(make_room_for_save(minus(size, start)));
  // Held until return, so it spans both the block writes and their recording in the index.
  PELK_ASSIGN(BlocksLock shared, in_turn(root, false));

  Staged staged{std::move(before), index_path(), size, session};
  std::vector<chunk::Block> added;
  std::vector<SaveChunk> batch;
  uint64_t batch_bytes = 0;
  DedupSet dedup;
  // A file now shorter than start gives an empty range instead of a reversed one.
  chunk::Chunker cuts = chunk::cuts_at(fd, start, std::max(size, start));
  for (;;) {
    auto next = cuts.next();
    if (next && !next->ok()) return Err(CacheError(std::move(*next).error()));
    if (next) {
      chunk::Chunk c = std::move(*next).value();
      // The chunk's offset counts from where the cutting began, so the start is added to get its
      // place in the file.
      chunk::Block b{cipher::block_hash(c.bytes), cuts.start + c.offset, c.len};
      staged.chunks.push_back(b);
      added.push_back(b);
      batch_bytes += c.len;
      batch.push_back(SaveChunk{b, std::move(c.bytes)});
    }
    // A batch goes out once it reaches 64 MiB, so it may exceed that by part of its last chunk;
    // the end of the file sends the remainder. The dedup set outlives the batches, so planning one
    // can take account of those before it.
    if (!batch.empty() && (!next || batch_bytes >= kStageBatchBytes)) {
      PELK_TRY(stage_chunks(batch, dedup));
      batch.clear();
      batch_bytes = 0;
    }
    if (!next) break;
  }

  if (!added.empty()) {
    // Recorded only after the last batch is written, so a failed write returns before the index
    // hears of these blocks.
    auto newly = index.stage_pending_from(session, added, file);
    if (!newly) {
      // This error carries a count of its own, which still has to reach the resident total before
      // the failure is answered.
      if (const auto* unknown = newly.error().as<index::IndexError::OpUnknown>()) resident += unknown->newly;
      return Err(carry_index(std::move(newly).error()));
    }
    resident += *newly;
  }
  return staged;
}

}  // namespace pelk::cache
