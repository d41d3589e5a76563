// Cache: one drive's blocks on this Mac. It admits fetched blocks into the drive's block stores and
// the drive index, serves repeated reads from an in-memory hot set, batches recency touches, keeps
// the room arithmetic the cache and the shared budget rest on, tracks disk pressure, and holds the
// block-folder locks and the read leases that keep eviction away from blocks in use.
//
// Thread-safety: the daemon, the fetch pool and the workers take `mu` for every operation unless a
// declaration says otherwise ("REQUIRES mu" is the default for every member). The inner shared
// objects (`Space`, `LastCount`, `Undrained`, `TouchOutbox`, the kept-lock slot) lock themselves and
// are taken after `mu`, never before. Lock order everywhere: `mu` -> inner mutexes -> turnstile
// "blocks.turn" -> "blocks.lock". Nothing here holds `mu` across an object-store read, and
// admissions under `mu` only try "blocks.lock" (held by a remover: the block is held in memory for
// its reader and kept later), so no other process can stall them. Every holder of "blocks.lock"
// opens the file itself: a flock on a shared descriptor would not exclude another holder.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "daemon/core/cache/blocks_lock.h"
#include "daemon/core/cache/cache_error.h"
#include "daemon/core/cache/counts.h"
#include "daemon/core/cache/evict_types.h"
#include "daemon/core/cache/hot.h"
#include "daemon/core/cache/loader.h"
#include "daemon/core/cache/space.h"
#include "daemon/core/cache/stage_batch.h"
#include "daemon/core/cache/stage_plan.h"
#include "daemon/core/cache/staged.h"
#include "daemon/core/cache/touches.h"
#include "daemon/core/cache/unlinker.h"
#include "daemon/core/index/index.h"
#include "daemon/core/stores/stores.h"
#include "platform/files.h"

namespace pelk::cache {

using Key = cipher::Key;
template <class T>
using CacheResult = Result<T, CacheError>;

// The most sealed bytes held in memory while the index is busy with another connection's write.
inline constexpr uint64_t kHeldMax = 67108864;
// How long a busy index makes admissions hold without trying it again.
inline constexpr std::chrono::milliseconds kHoldFor{250};

// An admission served from memory while the index was busy, to be applied once it is free.
struct HeldAdmission {
  Bytes sealed;
  index::BlockRow row;
  bool speculative = false;
};

// A block kept on this Mac's disk while the store set is unavailable.
struct FallbackEntry {
  Hash hash{};
  uint32_t len = 0;
  bool counted = false;  // also counted in `resident`
};

// The lock the fetch pool's admitter keeps between its batches, behind a guard of its own so it
// can be reached while others hold `mu`.
struct KeptLock {
  std::mutex mu;
  std::optional<BlocksLock> lock;
};

// A handle on a drive root's "blocks.lock" for a caller to lock through the turnstile. Each lock
// taken opens the file afresh, so letting one go never frees another taken through this handle.
struct FolderLock {
  platform::Fd file;
  std::string root;

  IoResult<BlocksLock> lock(bool exclusive) const { return in_turn(root, exclusive); }
};

struct Room {
  uint64_t headroom = 0;     // above the volume store's cache floor and its reservations
  uint64_t reclaimable = 0;  // resident bytes eviction could give back
};

struct Admission {
  uint64_t needed = 0;
  uint64_t room = 0;
  uint64_t short_by = 0;
};

struct SaveSpace {
  uint64_t available = 0;
  uint64_t short_by = 0;
  uint8_t state = 0;  // 0 normal, 1 saves refused (short_by is missing), 2 free space unreadable
};

// What a fetched block needed when the disk had no room for it.
struct PressureFacts {
  bool mac = true;
  uint64_t free = 0;
  uint64_t reserved = 0;
  uint64_t floor = 0;
  uint64_t need = 0;
  stores::Store store;
};

// The store fetched blocks go to now, or none: then they are served and kept in memory only.
std::optional<stores::Store> fetch_store_of(const stores::Stores& stores);

// A copy of what the room figures need, taken under `mu` so that the free-space probes run after
// it is released. Thread-safety: a value; its shared parts lock themselves.
struct RoomSnapshot {
  std::optional<uint64_t> unreclaimable_set;
  stores::Stores stores;
  std::shared_ptr<LastCount> last_count;
  uint64_t resident = 0;
  uint64_t undrained_bytes = 0;

  // Cached bytes on this Mac's disk that could give way; `index` is a connection the caller holds.
  CacheResult<uint64_t> automatic(index::Index& index) const;
  // The same figure from the last count alone, with the count's age; never counts now.
  std::optional<std::pair<uint64_t, std::chrono::steady_clock::duration>> automatic_counted() const;
  // (room on this Mac's store above its save floor, room in the spill folder or 0); nothing when
  // this Mac's free space cannot be read.
  std::optional<std::pair<uint64_t, uint64_t>> save_room() const;
};

// The largest cache limit this Mac can give: min(80 % of resident_all + free, that sum - floor).
uint64_t limit_cap(uint64_t resident_all, uint64_t free, uint64_t floor);
// (min(wanted, cap) - used floored at 0, cap).
std::pair<uint64_t, uint64_t> limit_room(uint64_t wanted, uint64_t cap, uint64_t used);
// 20 GiB plus 2 % of the volume, the 2 % capped at 30 GiB.
uint64_t disk_floor_for(uint64_t volume_bytes);
// Milliseconds since 1970, 0 before it.
unsigned __int128 unix_ms();

class Cache {
 public:
  // Opens a drive's cache: its stores, "blocks.lock", its own index connection, the resident and
  // pinned figures. Fails with Io (stores, lock file) or Index; nothing is left open.
  static CacheResult<std::unique_ptr<Cache>> open(const std::string& root, uint64_t limit, const Key& key);
  // A last flush of the recency touches within a 10 ms write budget; its failure is dropped.
  ~Cache();
  Cache(const Cache&) = delete;
  Cache& operator=(const Cache&) = delete;

  // The lock every operation below is called under.
  std::mutex mu;

  // ---- Opening and places ----
  std::string index_path() const;
  // Puts a freshly opened store set in place; this Mac's store keeps its ledger and floors.
  void refresh_stores(stores::Stores fresh);
  // Re-derives what depends on where the drive's blocks live.
  void attached_now();
  // The storage-disk store when there is one, else this Mac's store.
  const stores::Store& volume_store() const;
  std::optional<stores::Store> fetch_store() const { return fetch_store_of(stores); }
  // Whether the storage disk cannot give blocks up now: the set was marked unavailable when it was
  // opened or last refreshed, or its disk is read-only, or the storage-disk watch last found it gone
  // or not answering (disk_answered). Reads nothing from the disk: this lock is held across it, and
  // a hung disk would hold every user of the drive's cache and the watch of every drive.
  bool disk_unusable() const;
  // What the storage-disk watch last learnt of the storage disk within its bound: true when its
  // check found the disk attached, false when the disk left or did not answer. A store set put in
  // place by refresh_stores was just opened on the disks it found, so it starts out true.
  bool disk_answered = true;

  // ---- Room and limits ----
  CacheResult<Room> room();
  RoomSnapshot room_snapshot() const;
  // (the volume store's cache floor, free bytes of its volume when they can be read).
  std::pair<uint64_t, std::optional<uint64_t>> limit_volume() const;
  void set_readahead_reserve(uint64_t bytes);
  CacheResult<void> limit_to(uint64_t limit);

  // ---- Counts ----
  // (applied, now - expected) when resident == expected and no batch is in flight.
  std::pair<bool, int64_t> resync_to(uint64_t expected, uint64_t now);
  CacheResult<int64_t> resync_resident();
  void set_unreclaimable(std::optional<uint64_t> count);
  void note_unreclaimable(uint64_t count);
  CacheResult<uint64_t> unreclaimable_bytes();
  bool batch_in_flight() const { return batches_in_flight->load(std::memory_order_acquire) > 0; }

  // ---- Admission and loading ----
  // Called by the fetch pool's workers and admitter with `mu` held. The answer is the block's
  // plaintext; Corrupt when the sealed bytes do not open (nothing is then served, kept or held).
  // While the index is busy, a fetch a reader waits for is held in memory and applied later.
  CacheResult<Plain> admit(const index::BlockRow& row, const Bytes& sealed, bool speculative, bool reader_waits);
  // A block warmed ahead of any reader: refused with DiskFull, quietly, when the disk is short.
  CacheResult<Plain> admit_warm(const index::BlockRow& row, const Bytes& sealed);
  // One attempt; `serve_anyway` hands the plaintext back unkept when the disk has no room.
  CacheResult<Plain> admit_now(const index::BlockRow& row, const Bytes& sealed, bool speculative, bool serve_anyway);
  CacheResult<Plain> hold_admit(const index::BlockRow& row, const Bytes& sealed, bool speculative);
  void retry_held(bool force);
  CacheResult<Admission> admission(uint64_t needed);
  // A copy of the stores and the key, for reading block files without `mu`.
  Loader loader() const;

  // ---- Recency touches and the hot set ----
  // The block from the hot set, recording a touch; nothing when it is not kept.
  Plain hot_get(const Hash& hash);
  void set_hot_bytes(uint64_t limit);
  // The hot set's loose entries (blocks a disk of this Mac holds too), taken out once the set has
  // gone unused for kHotIdle by `now`; their buffers, to drop after the cache lock is let go. A
  // drive's periodic worker asks, so a daemon that has stopped reading gives their memory back.
  std::vector<Plain> idle_hot_blocks(std::chrono::steady_clock::time_point now);
  // Records a recency touch of a block served from disk or completed by the fetch pool, retries
  // held admissions when they are due, and hands the touches off once 256 are waiting.
  void touch(const Hash& hash);
  void hand_off_touches();
  std::vector<Hash> take_touches();
  CacheResult<void> flush_touches();
  CacheResult<int64_t> newest_use();

  // ---- Block-folder locks and read leases ----
  // Exclusive, through the turnstile, waiting as long as needed.
  IoResult<BlocksLock> blocks_exclusive();
  // Exclusive without waiting: nothing when another holder has the turnstile or the lock.
  IoResult<std::optional<BlocksLock>> blocks_exclusive_now();
  // A new handle on "blocks.lock"; needs no `mu`.
  IoResult<FolderLock> folder_lock() const;
  // The kept-lock slot has its own guard: these three need no `mu`.
  void keep_folder(std::optional<BlocksLock> lock);
  bool folder_kept();
  void let_go_folder();
  void lease(const std::vector<Hash>& hashes);
  // Lowers each lease by one, removing entries that reach 0.
  void unlease(const std::vector<Hash>& hashes);

  // ---- Disk space, reservations and pressure ----
  SaveSpace save_space();
  uint64_t save_floor() const;
  std::optional<uint64_t> volume_free() const;
  Result<stores::Unsent, CacheError> reserve(uint64_t needed);
  Result<stores::Unsent, CacheError> note_reserve(uint64_t needed, Result<stores::Unsent, CacheError> outcome);
  void set_pressure(const PressureFacts& facts);
  uint8_t disk_pressure();
  void clear_pressure_if_room(uint64_t freed);

  // ---- Trimming, dropping and batched eviction (trim.cc, evict.cc, hand.cc) ----
  // Trims the cache to its limit plus the counted pins (only prefetched blocks above the read-ahead
  // reserve while a moved pin is not recounted). With the storage disk unusable, only the fallback
  // queue is trimmed.
  CacheResult<void> trim();
  // Drops prefetched blocks down to the read-ahead reserve, then the least recently used
  // reclaimable blocks until `resident` is at or under target, reading at most 2048 rows of the
  // index's eviction order per call and going on from where the last call stopped. Only tries the
  // block-folder lock: a staging batch that holds it stops the trim, said once a lap.
  CacheResult<void> trim_to_as(uint64_t target);
  // Makes room for `need` bytes on the store's volume above its cache floor, when what eviction can
  // give back covers what is missing.
  CacheResult<void> make_room(const stores::Store& store, uint64_t need);
  // Drops one block when the index lets it go (evicts it, then removes its files): never a leased
  // block, nor one whose only file is on an unusable storage disk. Takes the block-folder lock.
  CacheResult<bool> drop_object(const Hash& hash, uint32_t size);
  // The same with the block-folder lock already held exclusively by the caller.
  CacheResult<bool> drop_object_held(const Hash& hash, uint32_t size);
  // Both with the storage disk already judged (disk_unusable) by the caller under this hold of the
  // cache lock.
  CacheResult<bool> drop_object(const Hash& hash, uint32_t size, bool unusable);
  CacheResult<bool> drop_object_held(const Hash& hash, uint32_t size, bool unusable);
  // Drops the front entry of the fallback queue: (more entries may follow, bytes freed).
  CacheResult<std::pair<bool, uint64_t>> drop_fallback();
  // Says once a lap that a trim stopped under the lock short of target, and why.
  void say_trim_rest(uint64_t target, std::string_view reason);
  // Forgets each block's copy as lost (to be fetched again) when the index lets it; the bytes given
  // back. Each block under the block-folder lock, waiting for it.
  CacheResult<uint64_t> drop_damaged(const std::vector<index::HashLen>& blocks);
  // Applies the readiness check's verification of pinned blocks (see evict_types.h).
  CacheResult<std::optional<SettleReport>> settle(const std::vector<Verification>& outcomes, bool force);
  // The pending unlinks as one batch with the root and a copy of the stores; none when empty.
  std::optional<Unlinks> take_unlinks();

  // ---- Staging and installing saves (stage.cc, install.cc) ----
  // Every one of these runs with `mu` held by the caller, the disk writes included; the planner,
  // batches and Staged records they hand out are used without it.

  // A copy of the store set for planning batches without `mu`.
  StagePlanner stage_planner() const;
  // Takes a batch in hand for the plan once its reservation came through `note_reserve`; the
  // batch holds a count of batches in flight until stage_end.
  CacheResult<StageBatch> stage_admit(StagePlan plan, Result<stores::Unsent, CacheError> outcome);
  // Counts the batch's claimed bytes into `resident` and lets the batch go.
  void stage_end(StageBatch batch);
  // Makes room on this Mac's disk for a save of `needed` bytes: drops blocks already uploaded from
  // the undrained queue, trims the fallback queue, or trims the cache, by where blocks live now.
  CacheResult<void> make_room_for_save(uint64_t needed);
  // Plans, reserves, writes (up to 8 threads) and flushes one batch of chunks with their bytes;
  // answers the batch's new bytes.
  CacheResult<uint64_t> stage_chunks(std::span<const SaveChunk> chunks, DedupSet& dedup);
  // Cuts the open file from where the chunks staged before end, writes its blocks in batches of
  // 64 MiB under the block-folder lock taken shared, and records them pending for the session.
  CacheResult<Staged> stage_for_install(uint64_t session, const std::optional<index::StagedFile>& file, int fd,
                                        std::vector<chunk::Block> before);
  // After an install: the touches held back, the held admissions, then a trim; failures are said.
  void finish_install(std::string_view name);
  // Cuts, seals, places and installs a local file as the content of `target` at once.
  CacheResult<index::Installed> commit_file_to(const index::Install& target, const std::string& path);

  // 1. Place and identity
  index::Index index;
  std::string root;
  stores::Stores stores;
  Key key{};
  // Held for the cache's life so the file stays in place; every holder of the block-folder lock
  // opens "blocks.lock" itself, since a flock on a duplicate of this descriptor would not exclude
  // another holder of this process.
  platform::Fd lock_file;
  KeptLock kept_lock;

  // 2. Budget and counts
  uint64_t limit = 0;
  uint64_t readahead_reserve = 0;
  uint64_t resident = 0;
  std::optional<uint64_t> unreclaimable_set;
  uint64_t resident_at_set = 0;
  std::shared_ptr<LastCount> last_count = std::make_shared<LastCount>();
  uint64_t pinned = 0;
  bool pins_counted = false;
  uint64_t pin_epoch = 0;
  uint64_t pinned_admitted = 0;
  // Batches whose blocks are not yet settled in `resident`; read without `mu`.
  std::shared_ptr<std::atomic<uint32_t>> batches_in_flight = std::make_shared<std::atomic<uint32_t>>(0);

  // 3. Reads in flight
  std::unordered_map<Hash, uint64_t, HashKey> leases;
  Hot hot;
  std::deque<HeldAdmission> held;
  uint64_t held_bytes = 0;
  std::optional<Instant> held_until;
  uint64_t held_dropped = 0;
  bool hold_said = false;
  std::deque<FallbackEntry> fallback;
  uint64_t fallback_bytes = 0;

  // 4. Recency
  std::vector<Hash> touches;
  std::shared_ptr<TouchOutbox> outbox = std::make_shared<TouchOutbox>();
  uint64_t touches_dropped = 0;

  // 5. Disk state
  uint8_t pressure = 0;  // 0 none, 1 offline caching paused, 2 saves refused
  uint64_t pressure_changes = 0;
  uint64_t refused_need = 0;
  std::shared_ptr<Undrained> undrained = std::make_shared<Undrained>();
  bool spilling = false;

  // 6. Said-once flags
  bool memory_only_said = false;
  bool pinned_count_said = false;

  // 7. Eviction and installs
  std::optional<index::StampCursor> evict_cursor;
  std::vector<index::HashLen> pending_unlinks;
  // Blocks whose object was dropped while their GET was in flight, their landed file written while
  // another holder had the block folder: removed off the lock (dropped_in_flight.h).
  std::vector<Hash> dropped_in_flight;
  uint64_t speculative_dropped = 0;
  uint64_t trims_without_reserve = 0;
  uint64_t nothing_evictable_warnings = 0;
  bool said_nothing_evictable = false;
  bool evicted_this_lap = false;
  bool said_trim_rest = false;
  bool said_pin_moved = false;
  bool said_disk_away = false;

 private:
  Cache(index::Index idx, std::string root_path, stores::Stores s, const Key& k, platform::Fd lock);
};

// Writes the pending touches on the caller's connection without holding `mu` during the write;
// takes `mu` itself to take them and, on failure, to give them back.
CacheResult<void> write_touches_unlocked(Cache& cache, index::Index& index);

// ---- Trimming, dropping and batched eviction (trim.cc, evict.cc, hand.cc) ----
// The warning for a block file that did not read back as expected, or nothing.
std::optional<std::string> integrity_warning(const index::BlockRow& block, const IoResult<Bytes>& outcome);

}  // namespace pelk::cache
