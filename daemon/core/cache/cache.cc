/*
 * Opens a drive's cache and does the sums behind how much it may keep and how much it could give
 * back. Opening gathers the stores, the lock file and the index, then seeds `resident` and
 * `pinned` from the index's own counts; the resync calls later correct `resident` against a fresh
 * count. Room is what eviction could free, `resident` less the unreclaimable bytes, set beside the
 * volume's free space above a floor. RoomSnapshot copies those inputs so that similar sums can run
 * after the cache lock is released.
 */
#include "daemon/core/cache/cache.h"

#include <fcntl.h>

#include <algorithm>
#include <limits>

#include "daemon/core/cache/carried_index.h"
#include "daemon/core/index/turns.h"
#include "platform/clock.h"
#include "platform/log.h"

namespace pelk::cache {

namespace {

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

// The counts compared here are taken at different moments and can disagree, so a difference stops
// at 0 instead of wrapping to a huge figure: minus(3, 5) is 0.
uint64_t minus(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }
// The test is made before the addition, so the sum itself cannot overflow; it stops at kMax.
uint64_t plus(uint64_t a, uint64_t b) { return a > kMax - b ? kMax : a + b; }

// Headroom of a store's volume above a floor, or nothing when its free space cannot be read.
std::optional<uint64_t> headroom_of(const stores::Store& s, uint64_t floor) {
  auto [answered, bytes] = Space::headroom(s.space ? s.space : Space::placeholder(), s.dir, floor);
  if (!answered) return std::nullopt;
  return bytes;
}

// The lower floor wins, so a save floor above the cache floor changes nothing.
uint64_t save_floor_of(const stores::Store& s) { return std::min(s.floor, s.save_floor); }

// Unreclaimable bytes from the set figure, or else from the last count stretched by what became
// resident since it was taken.
uint64_t estimated_unreclaimable(const RoomSnapshot& snap, const LastCount::Record& rec) {
  if (snap.unreclaimable_set) return *snap.unreclaimable_set;
  // All growth since the count is taken as unreclaimable, which errs towards less room: a count of
  // 30 taken at 100 resident gives 50 once 120 are resident. If `resident` has shrunk, the count
  // stands as it was.
  return plus(rec.unreclaimable, minus(snap.resident, rec.resident));
}

// Whether the room figures take the undrained bytes off: they lie on this Mac's disk while the
// blocks the cache could drop are on a storage disk.
bool undrained_counts_against(const stores::Stores& s) {
  if (s.disk) return s.disk->volume != nullptr;
  return s.mac.volume != nullptr;
}

}  // namespace

std::optional<stores::Store> fetch_store_of(const stores::Stores& s) {
  if (s.disk) {
    // A present storage-disk store was found attached when the set was opened or re-attached.
    return *s.disk;
  }
  // Without leave to fall back on this Mac, an absent disk means no store at all; callers must
  // handle the empty answer.
  if (s.disk_away && !s.fallback_mac) return std::nullopt;
  return s.mac;
}

uint64_t limit_cap(uint64_t resident_all, uint64_t free, uint64_t floor) {
  uint64_t s = plus(resident_all, free);
  // Whole hundreds and the remainder are scaled apart so that s * 80 cannot overflow. For s = 250
  // this is 160 + 40 = 200; with a floor of 100 the cap is then min(200, 150) = 150.
  uint64_t share = s / 100 * 80 + (s % 100) * 80 / 100;
  return std::min(share, minus(s, floor));
}

std::pair<uint64_t, uint64_t> limit_room(uint64_t wanted, uint64_t cap, uint64_t used) {
  return {minus(std::min(wanted, cap), used), cap};
}

uint64_t disk_floor_for(uint64_t volume_bytes) {
  constexpr uint64_t kGiB = 1073741824;
  // Dividing first keeps the product from overflowing. A 500 GiB volume gets about 20 + 10 = 30
  // GiB; the share stops growing at about 1500 GiB, so the floor never exceeds 50 GiB.
  return 20 * kGiB + std::min<uint64_t>(2 * (volume_bytes / 100), 30 * kGiB);
}

unsigned __int128 unix_ms() {
  int64_t ms = platform::wall_millis();
  // A negative time would turn into an enormous value in the unsigned cast.
  return ms < 0 ? 0 : static_cast<unsigned __int128>(ms);
}

Cache::Cache(index::Index idx, std::string root_path, stores::Stores s, const Key& k, platform::Fd lock)
    : index(std::move(idx)), root(std::move(root_path)), stores(std::move(s)), key(k), lock_file(std::move(lock)) {}

Cache::~Cache() {
  index::WriteWait budget(index::kShortWriteBudget);
  (void)flush_touches();
}

CacheResult<std::unique_ptr<Cache>> Cache::open(const std::string& root, uint64_t limit, const Key& key) {
  auto opened = stores::Stores::open(root, key);
  if (!opened) return Err(CacheError(std::move(opened).error()));
  auto lock = platform::open_file(platform::join(root, kBlocksLockName), O_WRONLY | O_APPEND | O_CREAT, 0600);
  if (!lock) return Err(CacheError(std::move(lock).error()));
  auto idx = index::Index::open(platform::join(root, "index.sqlite"));
  if (!idx) return Err(carry_index(std::move(idx).error()));
  auto resident = idx->resident_bytes();
  if (!resident) return Err(carry_index(std::move(resident).error()));

  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<Cache> c(
      new Cache(std::move(idx).value(), root, std::move(opened).value(), key, std::move(lock).value()));
  c->limit = limit;
  c->resident = *resident;
  auto fetch = c->fetch_store();
  c->undrained->set_active(!fetch || fetch->volume != nullptr);

  // Both counters are read before the count, so that bytes admitted while it runs are added on
  // top. If the epoch changed meanwhile, the count is discarded and `pins_counted` stays false.
  uint64_t epoch = c->pin_epoch;
  uint64_t admitted = c->pinned_admitted;
  auto stats = c->index.pinned_stats();
  if (!stats) return Err(carry_index(std::move(stats).error()));
  if (c->pin_epoch == epoch) {
    c->pinned = plus(stats->bytes, c->pinned_admitted - admitted);
    c->pins_counted = true;
  }
  return c;
}

std::string Cache::index_path() const { return platform::join(root, "index.sqlite"); }

void Cache::refresh_stores(stores::Stores fresh) {
  // The ledger and floors come from the old set, so they must be carried over before the move
  // below replaces it.
  fresh.set_ledger(true, stores.mac.space, true, stores.mac.floor);
  fresh.mac.save_floor = stores.mac.save_floor;
  stores = std::move(fresh);
  disk_answered = true;
  attached_now();
}

void Cache::attached_now() {
  memory_only_said = false;
  said_disk_away = false;
  auto fetch = fetch_store();
  if (!fetch) {
    // Fetched blocks are kept nowhere: what was sent stays listed until the disk is back.
    undrained->set_active(true);
    // Only the queue is emptied: no file is removed here and `resident` keeps its value.
    fallback.clear();
    fallback_bytes = 0;
    return;
  }
  undrained->set_active(fetch->volume != nullptr);
  // The queue matters only while this Mac stands in for an absent disk; in any other placement it
  // is dropped.
  if (!(stores.disk_away && stores.fallback_mac)) {
    fallback.clear();
    fallback_bytes = 0;
  }
}

const stores::Store& Cache::volume_store() const { return stores.disk ? *stores.disk : stores.mac; }

bool Cache::disk_unusable() const {
  // The storage-disk watch refreshes the set only some time after a disk leaves: until then the
  // set still names the disk, and evicting a block kept only there would forget it while its file
  // stays on the disk, uncounted. The watch's check says so first.
  return stores.disk_unusable_when(disk_answered);
}

// ---- Room and limits ----

CacheResult<Room> Cache::room() {
  uint64_t unreclaimable = 0;
  if (unreclaimable_set) {
    unreclaimable = *unreclaimable_set;
  } else {
    PELK_ASSIGN(unreclaimable, last_count->resolve(index, resident));
  }
  Room r;
  r.reclaimable = minus(resident, unreclaimable);
  if (volume_store().volume) r.reclaimable = minus(r.reclaimable, undrained->bytes());
  const stores::Store& v = volume_store();
  // An unreadable volume counts as having unlimited headroom, so a failed probe alone never makes
  // the cache look short of room. save_room answers nothing in that case instead.
  r.headroom = headroom_of(v, v.floor).value_or(kMax);
  return r;
}

RoomSnapshot Cache::room_snapshot() const {
  return RoomSnapshot{unreclaimable_set, stores, last_count, resident, undrained->bytes()};
}

CacheResult<uint64_t> RoomSnapshot::automatic(index::Index& idx) const {
  auto fetch = fetch_store_of(stores);
  // Dropping blocks from a storage disk frees nothing on this Mac's disk, so the figure is 0
  // there, as it is when no store takes fetched blocks.
  if (!fetch || fetch->volume) return uint64_t{0};
  uint64_t unreclaimable = 0;
  if (unreclaimable_set) {
    unreclaimable = *unreclaimable_set;
  } else {
    PELK_ASSIGN(unreclaimable, last_count->resolve(idx, resident));
  }
  uint64_t figure = minus(resident, unreclaimable);
  if (undrained_counts_against(stores)) figure = minus(figure, undrained_bytes);
  return figure;
}

std::optional<std::pair<uint64_t, std::chrono::steady_clock::duration>> RoomSnapshot::automatic_counted() const {
  auto fetch = fetch_store_of(stores);
  if (!fetch || fetch->volume) return std::make_pair(uint64_t{0}, std::chrono::steady_clock::duration::zero());
  auto rec = last_count->last();
  // With no count recorded there is nothing to estimate from; callers must not read this as a
  // figure of 0.
  if (!rec) return std::nullopt;
  uint64_t figure = minus(resident, estimated_unreclaimable(*this, *rec));
  if (undrained_counts_against(stores)) figure = minus(figure, undrained_bytes);
  return std::make_pair(figure, std::chrono::steady_clock::now() - rec->at);
}

std::optional<std::pair<uint64_t, uint64_t>> RoomSnapshot::save_room() const {
  uint64_t spill = 0;
  // An unreadable spill folder costs only its own share, while an unreadable Mac store voids the
  // whole answer.
  if (stores.spill) spill = headroom_of(*stores.spill, save_floor_of(*stores.spill)).value_or(0);
  auto mac = headroom_of(stores.mac, save_floor_of(stores.mac));
  if (!mac) return std::nullopt;
  return std::make_pair(*mac, spill);
}

std::pair<uint64_t, std::optional<uint64_t>> Cache::limit_volume() const {
  const stores::Store& v = volume_store();
  return {v.floor, Space::free(v.space ? v.space : Space::placeholder(), v.dir)};
}

// At most half of the limit as it stands at this call: with a limit of 100, a request for 80 is
// kept as 50.
void Cache::set_readahead_reserve(uint64_t bytes) { readahead_reserve = std::min(bytes, limit / 2); }

CacheResult<void> Cache::limit_to(uint64_t new_limit) {
  // Set before trimming, which works towards this limit; it stays in force even if the trim fails.
  limit = new_limit;
  return trim();
}

// ---- Counts ----

std::pair<bool, int64_t> Cache::resync_to(uint64_t expected, uint64_t now) {
  // Works as a compare-and-set: a count is applied only if `resident` has not moved from the value
  // the caller expected. Blocks of a batch in flight are not yet settled in `resident`, so a count
  // taken then could not be matched to it.
  if (resident != expected || batch_in_flight()) return {false, 0};
  resident = now;
  return {true, static_cast<int64_t>(now - expected)};
}

CacheResult<int64_t> Cache::resync_resident() {
  if (batch_in_flight()) return int64_t{0};
  auto counted = index.resident_bytes();
  if (!counted) return Err(carry_index(std::move(counted).error()));
  // The unsigned difference may wrap, and the cast turns it back into a signed change: 90 counted
  // against 100 gives -10.
  int64_t change = static_cast<int64_t>(*counted - resident);
  resident = *counted;
  return change;
}

void Cache::set_unreclaimable(std::optional<uint64_t> count) {
  unreclaimable_set = count;
  resident_at_set = resident;
  // Clearing the set figure leaves the last record alone, so later answers fall back on it.
  if (count) last_count->record(*count, resident);
}

// Unlike set_unreclaimable, this leaves a set figure in place, and that figure goes on winning
// over the record.
void Cache::note_unreclaimable(uint64_t count) { last_count->record(count, resident); }

CacheResult<uint64_t> Cache::unreclaimable_bytes() {
  if (unreclaimable_set) return *unreclaimable_set;
  return last_count->resolve(index, resident);
}

}  // namespace pelk::cache
