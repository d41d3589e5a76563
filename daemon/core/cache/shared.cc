/*
 * Evicts cached blocks until the drives' caches together fit one budget and each fits its own
 * limit. A pass finishes owed file removals, measures each drive under its lock, then picks the
 * drive whose front candidate was used longest ago, going by its Clock. The chosen blocks pass
 * from walk, which lists them, through take_front to shed, which evicts them through the drive's
 * own reader and then settles the cache's counters. An entry per drive id in drives_ keeps the
 * reader, clock and candidate list between passes.
 */
#include "daemon/core/cache/shared.h"

#include <algorithm>
#include <thread>

#include "daemon/core/cache/carried_index.h"
#include "daemon/core/cache/in_flight.h"
#include "daemon/core/index/turns.h"
#include "platform/files.h"
#include "platform/log.h"

namespace pelk::cache::shared {
namespace {

// Once the clock is full its oldest pair goes, and from then on a use below the front mark is
// answered with the front's instant instead of never.
constexpr size_t kClockPairs = 4096;
// Rows asked for by one walk; a drive with more to give is walked again when its list runs out.
constexpr uint32_t kWalkLimit = 4096;
// A small batch keeps each eviction write short and lets the drives be ranked again between
// batches.
constexpr size_t kShedMost = 64;
// How long a drive is left alone after a walk that failed or found nothing.
constexpr auto kWalkAgain = std::chrono::seconds(30);
constexpr auto kEvictBudget = std::chrono::seconds(15);

// Stops at zero, since a wrapped unsigned difference would read as an enormous excess and evict
// far too much.
uint64_t minus(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

void say(const std::string& line) { log_line("pelkos-core: shared cache: " + line); }

// A drive takes part while its pins are counted and its storage disk, when it has one, is attached
// and writable now: evicting a block kept there would otherwise forget it and strand its file.
bool eligible(const Cache& c) { return c.pins_counted && !c.disk_unusable(); }

// The stored unreclaimable figure, raised by the resident growth since it was recorded.
std::optional<uint64_t> stored_unreclaimable(const Cache& c) {
  // With nothing recorded there is no figure to raise, and callers count through the reader
  // instead.
  if (!c.unreclaimable_set) return std::nullopt;
  // Growth counts as unreclaimable until a new count is recorded: 100 recorded at 500 resident
  // gives 130 once resident is 530, and still 100 if resident falls to 450.
  return *c.unreclaimable_set + minus(c.resident, c.resident_at_set);
}

// Keys compare field by field; an absent instant is older than any present one.
using RankKey = std::pair<std::optional<Instant>, std::optional<Instant>>;
// A strict order: two absent instants are equal, so key_less goes on to the second field.
bool older(const std::optional<Instant>& a, const std::optional<Instant>& b) {
  if (!a) return b.has_value();
  if (!b) return false;
  return *a < *b;
}
bool key_less(const RankKey& a, const RankKey& b) {
  if (older(a.first, b.first)) return true;
  if (older(b.first, a.first)) return false;
  return older(a.second, b.second);
}

}  // namespace

// The first mark gets no instant, because that use may have happened long before the drive was
// watched. A mark equal to or below the last is ignored, which keeps the deque sorted for the
// binary search in when.
void Clock::advance(uint64_t mark, Instant now) {
  if (pairs.empty()) {
    pairs.push_back(Pair{mark, std::nullopt});
    return;
  }
  if (mark > pairs.back().mark) {
    pairs.push_back(Pair{mark, now});
    if (pairs.size() > kClockPairs) pairs.pop_front();
  }
}

std::optional<Instant> Clock::when(uint64_t used, Instant otherwise) const {
  auto it = std::lower_bound(pairs.begin(), pairs.end(), used, [](const Pair& p, uint64_t v) { return p.mark < v; });
  if (it == pairs.end()) return otherwise;
  return it->seen_at;
}

Pass Shared::balance(const Drives& drives) { return balance_at(drives, std::chrono::steady_clock::now()); }

// The entry owns the connection, so the pointer is good only until a caller resets e.reader after
// a failure. It takes cache.mu itself to copy the root, so call it without that lock. A failed
// open stores nothing and the next call tries again.
Result<index::Index*, std::string> Shared::reader(const std::string& id, Cache& cache) {
  DriveEntry& e = drives_[id];
  if (e.reader) return e.reader.get();
  std::string path;
  {
    std::lock_guard lock(cache.mu);
    path = platform::join(cache.root, "index.sqlite");
  }
  auto opened = index::Index::open(path);
  if (!opened.ok()) return Err(opened.error().display());
  e.reader = std::make_unique<index::Index>(std::move(opened).value());
  return e.reader.get();
}

CacheResult<int64_t> Shared::newest_use(DriveEntry& entry, Cache& cache) {
  // Waiting touches are written by the ask itself, so the mark they make is not in the index yet.
  std::optional<index::ChangeStamp> at;
  if (cache.touches.empty()) {
    // The stamp is read before the mark: a write landing between the two leaves an older stamp on
    // the answer, so the next pass asks again. In the other order an old mark could be kept under
    // a new stamp.
    if (auto stamp = index::change_stamp(cache.index); stamp.ok()) at = *stamp;
  }
  if (at && entry.newest && entry.newest->at == *at) return entry.newest->mark;
  // Cleared before asking, so a failed read, or one made with touches waiting, leaves no earlier
  // answer behind.
  entry.newest.reset();
  auto newest = cache.newest_use();
  if (newest.ok() && at) entry.newest = DriveEntry::Newest{*at, *newest};
  return newest;
}

// True means the entry has at least one candidate, which balance_at relies on when it reads the
// front. A list left from an earlier pass is used up before the index is read again, so it can be
// out of date; shed checks each block once more.
bool Shared::walk(const std::string& id, Cache& cache, Instant now) {
  DriveEntry& e = drives_[id];
  if (!e.candidates.empty()) return true;
  if (e.walk_again_at && now < *e.walk_again_at) return false;
  auto fail = [&](const std::string& error) {
    say("drive " + id + "'s candidates could not be read off the lock: " + error);
    e.candidates.clear();
    e.walk_again_at = now + kWalkAgain;
    return false;
  };
  auto r = reader(id, cache);
  if (!r.ok()) return fail(r.error());
  auto rows = r.value()->coldest_candidates(kWalkLimit);
  if (!rows.ok()) {
    // The connection is dropped with the failure, so the next walk opens a new one.
    e.reader.reset();
    return fail(rows.error().display());
  }
  e.candidates.clear();
  for (const index::ColdRow& row : rows.value()) e.candidates.push_back(Candidate{row.hash, row.len, row.stamp});
  if (e.candidates.empty())
    e.walk_again_at = now + kWalkAgain;
  else
    e.walk_again_at.reset();
  return !e.candidates.empty();
}

// Taken candidates leave the list for good, even those shed then skips; only a later walk can list
// them again. With 2 MiB blocks and 3 MiB wanted it takes two, so a batch can pass the excess by
// part of its last block.
std::vector<Candidate> Shared::take_front(DriveEntry& entry, uint64_t want) {
  std::vector<Candidate> out;
  uint64_t sum = 0;
  while (!entry.candidates.empty() && out.size() < kShedMost && sum < want) {
    out.push_back(entry.candidates.front());
    sum += entry.candidates.front().len;
    entry.candidates.pop_front();
  }
  return out;
}

// Works in three steps: filter under the lock, evict in the index off the lock, then settle the
// cache's counters under the lock again. Returns the bytes freed; zero means the drive is not
// eligible now or none of the chosen blocks could go, and callers then stop asking it.
Result<uint64_t, std::string> Shared::shed(const std::string& id, Cache& cache, const std::vector<Candidate>& chosen) {
  std::vector<Candidate> kept;
  std::optional<InFlight> in_flight;
  {
    std::lock_guard lock(cache.mu);
    // Asked again because the disk may have gone away since the drive was measured.
    if (!eligible(cache)) return uint64_t{0};
    // Pending touches go to their writer first, so that a block used since it was listed keeps its
    // place; with none pending there is nothing to hand off (and no writer to start).
    if (!cache.touches.empty()) cache.hand_off_touches();
    for (const Candidate& c : chosen) {
      // Blocks under a lease or in a held admission are in use and stay.
      if (cache.leases.count(c.hash)) continue;
      if (std::any_of(cache.held.begin(), cache.held.end(), [&](const HeldAdmission& h) { return h.row.hash == c.hash; }))
        continue;
      kept.push_back(c);
    }
    // Made before the lock is let go and kept until the counters are settled, so the guard spans
    // the whole unlocked write.
    in_flight.emplace(cache.batches_in_flight);
  }
  uint64_t freed = 0;
  if (!kept.empty()) {
    auto r = reader(id, cache);
    if (!r.ok()) return Err(r.error());
    std::vector<index::EvictEntry> entries;
    // Each entry carries the stamp its block had when listed, and the answer has one flag per
    // entry, so part of a batch can go while the rest stays.
    for (const Candidate& c : kept) entries.push_back(index::EvictEntry{c.hash, c.last_used});
    auto flags = index::with_write_wait(kEvictBudget, [&] { return r.value()->evict_each(entries, std::nullopt); });
    if (!flags.ok()) {
      drives_[id].reader.reset();
      return Err(flags.error().display());
    }
    std::lock_guard lock(cache.mu);
    for (size_t i = 0; i < kept.size() && i < flags.value().size(); ++i) {
      if (!flags.value()[i]) continue;
      const Candidate& c = kept[i];
      cache.hot.remove(c.hash);
      cache.resident = minus(cache.resident, c.len);
      freed += c.len;
      // An admission of the same block may have been held while the lock was off; it goes too, and
      // held_bytes drops by its sealed size.
      std::erase_if(cache.held, [&](const HeldAdmission& h) {
        if (h.row.hash != c.hash) return false;
        cache.held_bytes = minus(cache.held_bytes, h.sealed.size());
        return true;
      });
      // The file is only queued here and is removed by unlink_owed, after the index has let the
      // block go.
      cache.pending_unlinks.push_back(index::HashLen{c.hash, c.len});
    }
  }
  in_flight.reset();
  unlink_owed(id, cache);
  return freed;
}

Result<uint64_t, std::string> Shared::count_unreclaimable(const std::string& id, Cache& cache) {
  auto r = reader(id, cache);
  if (!r.ok()) return Err(r.error());
  auto counted = r.value()->unreclaimable_counted(true);
  if (!counted.ok()) {
    drives_[id].reader.reset();
    return Err(counted.error().display());
  }
  // A missing count becomes an error, since reading it as zero would make every resident byte look
  // reclaimable.
  if (!counted.value()) return Err(std::string("the count was not made"));
  return *counted.value();
}

// The list is taken under the lock but worked through without it, so removing files does not hold
// up the cache's users.
void Shared::unlink_owed(const std::string& id, Cache& cache) {
  std::optional<Unlinks> owed;
  {
    std::lock_guard lock(cache.mu);
    owed = cache.take_unlinks();
  }
  if (!owed) return;
  auto r = reader(id, cache);
  if (!r.ok()) {
    say("drive " + id + "'s evicted block files were not removed, its index could not be read off the lock (" +
        r.error() + "); the start-up scrub removes them");
    return;
  }
  (void)owed->run_counting(*r.value(), nullptr);
}

uint64_t Shared::own_limits(const Drives& drives, Instant now) {
  uint64_t evicted = 0;
  for (const auto& [id, cache] : drives) {
    bool over;
    std::optional<uint64_t> stored;
    {
      std::lock_guard lock(cache->mu);
      // A cheap first test: the full floor is never below pinned, so a drive within its limit here
      // is within it by the finer sum too and needs no count.
      over = eligible(*cache) && minus(cache->resident, cache->pinned) > cache->limit;
      stored = stored_unreclaimable(*cache);
    }
    if (!over) continue;
    uint64_t unreclaimable = 0;
    if (stored) {
      unreclaimable = *stored;
    } else {
      auto counted = count_unreclaimable(id, *cache);
      if (!counted.ok()) {
        say("drive " + id +
            "'s unreclaimable bytes could not be counted off the lock, so it is not held to its own limit this pass: " +
            counted.error());
        continue;
      }
      unreclaimable = counted.value();
    }
    uint64_t excess;
    {
      std::lock_guard lock(cache->mu);
      // Read afresh because counting ran off the lock. With 20 resident, 3 unreclaimable, 5 pinned
      // and a limit of 8, the excess is 20 - 5 - 8 = 7.
      excess = eligible(*cache) ? minus(minus(cache->resident, std::max(unreclaimable, cache->pinned)), cache->limit) : 0;
    }
    while (excess > 0) {
      if (!walk(id, *cache, now)) break;
      const uint64_t before = excess;
      auto freed = shed(id, *cache, take_front(drives_[id], excess));
      if (!freed.ok()) {
        say("evicting drive " + id + " back under its own limit stopped: " + freed.error());
        break;
      }
      if (freed.value() == 0) {
        // Nothing in the batch could go, so the rest of the list is dropped for a new walk next
        // pass, and leaving the loop keeps it from spinning.
        drives_[id].candidates.clear();
        break;
      }
      // A short pause between batches leaves others a turn at the index and the lock.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      evicted += freed.value();
      excess = minus(excess, freed.value());
      if (freed.value() >= before) break;
    }
  }
  return evicted;
}

// Measures with cheap figures first and counts exactly only when those exceed the budget. Own
// limits are applied on both paths, after any shared eviction, so bytes already freed count
// towards them.
Pass Shared::balance_at(const Drives& drives, Instant now) {
  for (const auto& [id, cache] : drives) unlink_owed(id, *cache);

  struct Measured {
    size_t at = 0;
    uint64_t resident = 0, pinned = 0;
    std::optional<uint64_t> unreclaimable;
  };
  std::vector<Measured> measured;
  uint64_t first_total = 0;
  for (size_t i = 0; i < drives.size(); ++i) {
    const auto& [id, cache] = drives[i];
    // The position is kept because skipped drives leave measured out of step with drives.
    Measured m{i};
    uint64_t mark = 0;
    {
      std::lock_guard lock(cache->mu);
      if (!eligible(*cache)) continue;
      auto newest = newest_use(drives_[id], *cache);
      if (!newest.ok()) {
        say("drive " + id + " could not be read, so it is left out of this pass: " + newest.error().described());
        continue;
      }
      // A negative mark would turn into a huge unsigned one that no later use could pass, freezing
      // the clock.
      mark = static_cast<uint64_t>(std::max<int64_t>(newest.value(), 0));
      m.resident = cache->resident;
      m.pinned = cache->pinned;
      m.unreclaimable = stored_unreclaimable(*cache);
    }
    // Advanced even when the pass turns out to fit, since these sightings are what later ranks the
    // drives by age.
    drives_[id].clock.advance(mark, now);
    // Only pinned bytes come off here, so this is an upper bound on what is reclaimable; if it
    // fits, the exact total does too.
    first_total += minus(m.resident, m.pinned);
    measured.push_back(m);
  }
  if (first_total <= budget_) {
    warned_ = false;
    return Pass{first_total, own_limits(drives, now)};
  }

  uint64_t total = 0;
  std::vector<size_t> rankable;
  for (const Measured& m : measured) {
    const auto& [id, cache] = drives[m.at];
    uint64_t unreclaimable = 0;
    if (m.unreclaimable) {
      unreclaimable = *m.unreclaimable;
    } else {
      auto counted = count_unreclaimable(id, *cache);
      if (!counted.ok()) {
        say("drive " + id + "'s index could not be read off the lock, so it gives no room this pass: " +
            counted.error());
        continue;
      }
      unreclaimable = counted.value();
    }
    // The larger of the two, not their sum, so bytes that are both pinned and unreclaimable are
    // not taken off twice.
    const uint64_t floor = std::max(unreclaimable, m.pinned);
    if (m.resident > floor) {
      // The drive counts towards the total even when walk then finds nothing to evict, so a pass
      // can end over budget with no drive left to rank.
      total += m.resident - floor;
      if (walk(id, *cache, now)) rankable.push_back(m.at);
    }
  }

  uint64_t evicted = 0;
  bool fitted = total <= budget_;
  if (!fitted) {
    uint64_t excess = total - budget_;
    while (excess > 0) {
      // Each drive still in rankable has at least one candidate; the exits below remove a drive
      // whose list ends empty, and front() depends on that.
      if (rankable.empty()) break;
      size_t best = 0;
      RankKey best_key;
      // Ranked anew for every batch, because the last one changed its drive's front candidate. On
      // equal first instants, the drive whose newest mark was seen earlier gives first.
      for (size_t k = 0; k < rankable.size(); ++k) {
        const DriveEntry& e = drives_[drives[rankable[k]].first];
        const auto last_seen = e.clock.pairs.empty() ? std::optional<Instant>{} : e.clock.pairs.back().seen_at;
        RankKey key{e.clock.when(static_cast<uint64_t>(std::max<int64_t>(e.candidates.front().last_used, 0)), now),
                    last_seen};
        if (k == 0 || key_less(key, best_key)) {
          best = k;
          best_key = key;
        }
      }
      const auto& [id, cache] = drives[rankable[best]];
      DriveEntry& e = drives_[id];
      auto freed = shed(id, *cache, take_front(e, excess));
      if (!freed.ok()) {
        say("evicting from drive " + id + " stopped, so the others give the room: " + freed.error());
        rankable.erase(rankable.begin() + static_cast<std::ptrdiff_t>(best));
        continue;
      }
      if (freed.value() == 0) {
        e.candidates.clear();
        rankable.erase(rankable.begin() + static_cast<std::ptrdiff_t>(best));
        continue;
      }
      const uint64_t before = excess;
      excess = minus(excess, freed.value());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      evicted += freed.value();
      // Refilled only while room is still wanted; a drive with nothing more to list leaves the
      // ranking.
      if (e.candidates.empty() && freed.value() < before && !walk(id, *cache, now))
        rankable.erase(rankable.begin() + static_cast<std::ptrdiff_t>(best));
    }
    fitted = excess == 0;
  }
  evicted += own_limits(drives, now);
  if (fitted) {
    warned_ = false;
  } else if (!warned_) {
    // Said once per run of passes that do not fit; a pass that fits clears the flag and allows the
    // message again.
    warned_ = true;
    log_line("pelkos-core: shared cache: the drives' cache is " + std::to_string(total >> 20) + " MB against a " +
             std::to_string(budget_ >> 20) +
             " MB limit and nothing more may be evicted now (read-ahead, or blocks a read is using); nothing pinned "
             "or unsent is touched, and the next pass tries again");
  }
  return Pass{total, evicted};
}

}  // namespace pelk::cache::shared
