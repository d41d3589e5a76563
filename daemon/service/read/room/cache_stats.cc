// Op 6: the cache status over every serving drive, then the room for saves and each drive's figures.
#include <algorithm>
#include <mutex>
#include <unistd.h>

#include "daemon/core/cache/cache.h"
#include "daemon/core/index/index.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/read/room/limit_cap.h"
#include "daemon/service/read/room/room_ops.h"
#include "daemon/service/read/room/serving.h"
#include "daemon/service/read/tree/replies.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::service::room {
namespace {

// Sent in the reply where the largest limit is unknown, and the starting value of a minimum, so a
// real figure replaces it.
constexpr uint64_t kAllOnes = UINT64_MAX;
// Both thresholds are decimal bytes and compared with a strict less-than, so a room of exactly
// 3000000000 is not yet low.
constexpr uint64_t kSavesLowBelow = 3000000000;
constexpr uint64_t kCachePausedBelow = 2000000000;

// Sums stick at the top and differences stop at 0, because the figures are read at different
// moments and may not fit together exactly; a wrapped value would show as a huge cache.
uint64_t plus(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
uint64_t minus(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

// Puts the counted resident total in place when no writer moved it meanwhile, and says so.
void reconcile(Daemon& drive) {
  // The index is counted without the cache lock, so the total can move meanwhile. The value read
  // here goes to resync_to with the count to detect that. The two locks are taken one after the
  // other, never nested.
  uint64_t before = 0;
  {
    std::lock_guard<std::mutex> lock(drive.cache->mu);
    before = drive.cache->resident;
  }
  index::IndexResult<uint64_t> counted = uint64_t{0};
  {
    std::lock_guard<std::mutex> lock(*drive.index_lock);
    counted = drive.index->resident_bytes();
  }
  // A failed count is only logged; the status then goes on with the total the cache already had.
  if (!counted.ok()) {
    say(drive.label + ": could not reconcile the resident total: " + counted.error().display());
    return;
  }
  int64_t moved = 0;
  {
    std::lock_guard<std::mutex> lock(drive.cache->mu);
    moved = drive.cache->resync_to(before, *counted).second;
  }
  if (moved != 0) {
    say(drive.label + ": resident total was off by " + std::to_string(moved) +
        " bytes; another writer touched this index, and the budget was being enforced against the stale total");
  }
}

struct Counted {
  DriveFigures figures;
  uint64_t pinned_files = 0;
};

// Reconciles first, so the resident figure copied below is the corrected one. The cache, trash and
// index locks are then taken in turn, which means the figures belong to slightly different
// moments.
index::IndexResult<Counted> count(Daemon& drive) {
  reconcile(drive);
  Counted c;
  std::optional<uint64_t> stored;
  {
    std::lock_guard<std::mutex> lock(drive.cache->mu);
    const cache::Cache& cache = *drive.cache;
    c.figures.resident = cache.resident;
    c.figures.pinned = cache.pinned;
    // The stored figure is carried forward by treating growth since it was set as unreclaimable:
    // set to 500 at 2000 resident, it gives 800 at 2300. When resident has shrunk, the difference
    // is 0 and the figure stays 500.
    if (cache.unreclaimable_set) {
      stored = plus(*cache.unreclaimable_set, minus(cache.resident, cache.resident_at_set));
    }
  }
  {
    std::lock_guard<std::mutex> lock(drive.trash_record.lock);
    if (drive.trash_record.value) {
      c.figures.trash = drive.trash_record.value->bytes;
      c.figures.trash_until = drive.trash_record.value->until;
    }
  }
  std::lock_guard<std::mutex> lock(*drive.index_lock);
  PELK_ASSIGN(c.pinned_files, drive.index->pinned_files());
  if (stored) {
    c.figures.unreclaimable = *stored;
  } else {
    PELK_ASSIGN(std::optional<uint64_t> quick, drive.index->unreclaimable_counted(false));
    // With neither a stored nor a quick figure, pinned bytes stand in, capped at what is resident.
    c.figures.unreclaimable = quick ? *quick : std::min(c.figures.resident, c.figures.pinned);
  }
  return c;
}

// The fields from free to own_disk describe one drive's volume; room, short_by and paused are
// combined over the drives that can tell.
struct SaveRoom {
  uint64_t free = 0;
  uint64_t cache_floor = 0;
  uint64_t save_floor = 0;
  uint64_t limit_free = 0;
  std::string limit_path;
  bool own_disk = true;
  uint64_t room = kAllOnes;
  uint64_t short_by = 0;
  bool paused = false;
};

// The room for saves over the drives that can tell it; nothing when none can.
std::optional<SaveRoom> save_room(const std::vector<std::shared_ptr<Daemon>>& drives) {
  std::optional<SaveRoom> out;
  for (const auto& drive : drives) {
    std::lock_guard<std::mutex> lock(drive->cache->mu);
    cache::Cache& cache = *drive->cache;
    cache::SaveSpace space = cache.save_space();
    if (space.state == 2) continue;  // its free space cannot be read
    // The first drive whose space can be read supplies the volume figures; later ones only tighten
    // the combined fields.
    if (!out) {
      out.emplace();
      out->free = cache.volume_free().value_or(0);
      out->cache_floor = cache.stores.mac.floor;
      out->save_floor = cache.save_floor();
      out->limit_free = cache.limit_volume().second.value_or(0);
      out->limit_path = cache.volume_store().dir;
      out->own_disk = !cache.stores.disk.has_value();
    }
    // The tightest drive decides: rooms of 5 GB and 1 GB give 1 GB, and one paused drive marks the
    // whole answer paused.
    out->room = std::min(out->room, space.available);
    out->short_by = std::max(out->short_by, space.short_by);
    out->paused = out->paused || space.state == 1;
  }
  return out;
}

}  // namespace

// Splits the resident bytes into parts that do not overlap. With 100 resident, 40 pinned, 70
// unreclaimable and 10 in trash, 40 are kept offline, 30 are unreclaimable but not pinned, and
// those split into 10 in trash and 20 waiting.
DriveEntry entry_of(const DriveFigures& f) {
  DriveEntry e;
  e.kept_offline = std::min(f.resident, f.pinned);
  // Bounded by both the resident and the unreclaimable remainder, so the three parts never add up
  // to more than the resident bytes.
  const uint64_t not_pinned = std::min(minus(f.resident, e.kept_offline), minus(f.unreclaimable, e.kept_offline));
  e.in_trash = std::min(not_pinned, f.trash);
  e.waiting = not_pinned - e.in_trash;
  // The time is given only when some trash bytes are counted, and a negative one becomes 0 because
  // the field is unsigned.
  if (f.trash_until && e.in_trash > 0) e.trash_until = static_cast<uint64_t>(std::max<int64_t>(*f.trash_until, 0));
  return e;
}

// Tested from the most severe state down, so the first match wins: a room of 2500000000 answers 2
// even when the largest limit would also give 1. An unknown largest limit arrives as all ones and
// therefore never gives 1.
uint8_t room_state(uint64_t room, bool paused, bool own_disk, uint64_t largest) {
  if (room == 0 || paused) return 3;
  if (room < kSavesLowBelow) return 2;
  if (own_disk && largest < kCachePausedBelow) return 1;
  return 0;
}

std::string own_executable() {
  char path[4096];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path);
  // readlink adds no terminator and cuts a long path silently, so the length is passed on and a
  // completely filled buffer counts as unreadable.
  return n <= 0 || static_cast<size_t>(n) >= sizeof path ? std::string() : std::string(path, static_cast<size_t>(n));
}

// entries and residents are filled in the order of drives and later read by the same index, so the
// three must grow together. One drive that cannot be counted fails the whole reply.
wire::OpResult cache_stats(Fleet& fleet, const std::string& executable) {
  const std::vector<std::shared_ptr<Daemon>> drives = serving_drives(fleet);
  uint64_t resident = 0, pinned = 0, pinned_files = 0;
  std::vector<DriveEntry> entries;
  std::vector<uint64_t> residents;
  std::string lines;
  for (const auto& drive : drives) {
    auto counted = count(*drive);
    if (!counted.ok()) return tree::failed(counted.error());
    resident = plus(resident, counted->figures.resident);
    pinned = plus(pinned, counted->figures.pinned);
    pinned_files = plus(pinned_files, counted->pinned_files);
    entries.push_back(entry_of(counted->figures));
    residents.push_back(counted->figures.resident);
    if (!lines.empty()) lines += "\n";
    lines += drive->label + ": " + drive->root;
  }
  const std::optional<uint64_t> largest = fleet_limit_cap(drives);
  wire::Bytes out;
  wire::put_u64(out, fleet.budget());
  wire::put_u64(out, resident);
  wire::put_u64(out, pinned);
  wire::put_u64(out, pinned_files);
  wire::put_text(out, lines);
  wire::put_text(out, executable);
  wire::put_u64(out, largest.value_or(kAllOnes));
  wire::put_u64(out, largest ? cache::limit_room(fleet.budget(), *largest, resident).first : kAllOnes);

  std::optional<SaveRoom> room = save_room(drives);
  // The reply ends here when no drive can tell its room, so a reader has to accept the short form.
  if (!room) return out;
  wire::put_u64(out, room->free);
  wire::put_u64(out, room->cache_floor);
  wire::put_u64(out, room->save_floor);
  wire::put_u64(out, room->short_by);
  wire::put_u8(out, room_state(room->room, room->paused, room->own_disk, largest.value_or(kAllOnes)));
  wire::put_u64(out, room->limit_free);
  wire::put_text(out, room->limit_path);
  // The count is sent as 16 bits; both loops below use this capped number so that they cover the
  // same drives.
  const size_t n = std::min<size_t>(drives.size(), UINT16_MAX);
  wire::put_u16(out, static_cast<uint16_t>(n));
  for (size_t i = 0; i < n; ++i) {
    wire::put_text(out, drives[i]->id);
    wire::put_u64(out, residents[i]);
    wire::put_u64(out, entries[i].kept_offline);
    wire::put_u64(out, entries[i].waiting);
  }
  // The trash figures come in a second pass, with no count or ids of their own; a reader matches
  // them by position to the drives above.
  for (size_t i = 0; i < n; ++i) {
    wire::put_u64(out, entries[i].in_trash);
    wire::put_u64(out, entries[i].trash_until);
  }
  return tree::capped(std::move(out));
}

}  // namespace pelk::service::room
