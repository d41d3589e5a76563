// Room for saves, reservations for writes in flight and the disk-pressure states: 0 none, 1
// offline caching paused (a fetched block found no room above the cache floor), 2 saves refused.
#include <algorithm>

#include "daemon/core/cache/cache.h"
#include "platform/log.h"

namespace pelk::cache {

namespace {

constexpr uint64_t kMiB = 1048576;

// Both helpers clamp instead of wrapping: minus(3, 5) is 0 and plus(UINT64_MAX, 1) stays
// UINT64_MAX. The sums in save_space rely on this, since a wrapped value would read as plenty of
// room or as almost none.
uint64_t minus(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }
uint64_t plus(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
// Rounds down to whole MiB, so 1048575 bytes prints as 0.
std::string mb(uint64_t bytes) { return std::to_string(bytes >> 20); }

std::shared_ptr<Space> ledger(const stores::Store& s) { return s.space ? s.space : Space::placeholder(); }
// The lower floor wins, so a save is never held to a higher floor than a cached block. With a
// floor of 8 MiB and a save_floor of 100 MiB, saves may go down to 8 MiB.
uint64_t save_floor_of(const stores::Store& s) { return std::min(s.floor, s.save_floor); }

}  // namespace

uint64_t Cache::save_floor() const { return save_floor_of(stores.mac); }

std::optional<uint64_t> Cache::volume_free() const {
  return Space::free(ledger(stores.mac), stores.mac.dir);
}

// The last value is a state of its own, not the pressure number: 2 when free space cannot be read,
// 1 while saves are refused, 0 otherwise.
SaveSpace Cache::save_space() {
  clear_pressure_if_room(0);
  auto free = volume_free();
  if (!free) return SaveSpace{0, 0, 2};
  uint64_t spill = 0;
  if (stores.spill) {
    auto [answered, bytes] = Space::headroom(ledger(*stores.spill), stores.spill->dir, save_floor_of(*stores.spill));
    if (answered) spill = bytes;
  }
  uint64_t giving = 0;
  auto fetch = fetch_store();
  // Cached blocks count as room only when they go to this Mac. Dropping blocks from a storage disk
  // would free nothing on the volume measured here.
  if (fetch && !fetch->volume) {
    auto r = room();
    if (r) {
      giving = r->reclaimable;
    } else {
      log_line("pelkos-core: the free-space state could not count the automatic cache (" + r.error().text() +
               "), so it reads the disk as if none of it could give way to a save");
    }
  }
  uint64_t floor = save_floor();
  uint64_t total = plus(*free, giving);
  // With 6 MiB free, 5 MiB reclaimable and a floor of 8 MiB, the total is 11 MiB and 3 MiB is
  // available on top of the spill room. Below the floor only the spill room is left.
  uint64_t available = total < floor ? spill : plus(spill, total - floor);
  if (pressure == 2) {
    auto [answered, shortfall] = Space::shortfall(ledger(stores.mac), stores.mac.dir, refused_need, floor);
    if (!answered) return SaveSpace{available, 0, 2};
    return SaveSpace{available, minus(shortfall, giving), 1};
  }
  // Nothing available is reported as at least 1000000000 bytes short, even when the total sits
  // exactly at the floor and the real gap is 0.
  uint64_t short_by = available > 0 ? 0 : std::max<uint64_t>(minus(floor, total), 1000000000);
  return SaveSpace{available, short_by, 0};
}

Result<stores::Unsent, CacheError> Cache::reserve(uint64_t needed) { return note_reserve(needed, stores.for_unsent(needed)); }

Result<stores::Unsent, CacheError> Cache::note_reserve(uint64_t needed, Result<stores::Unsent, CacheError> outcome) {
  if (!outcome) {
    if (const auto* full = outcome.error().as<CacheError::DiskFull>()) {
      // Updated on each refusal, also when state 2 already holds, so the latest refusal sets what
      // must fit before the state clears.
      refused_need = full->needed;
      if (pressure != 2) {
        pressure = 2;
        ++pressure_changes;
        log_line("pelkos-core: the disk under " + root + " is too full to keep a save (" + mb(full->free) +
                 " MB free, " + mb(full->reserved) + " MB promised to writes in flight; a save leaves " +
                 mb(full->floor) + " MB free and this one needs " + std::to_string((full->needed + kMiB - 1) / kMiB) +
                 " MB): it was refused before anything was written, and the previous version is untouched. Free up "
                 "space on this Mac's disk, then save again");
      }
    }
    return outcome;
  }
  // The granted size is passed as room already proven: a grant of 30 MiB clears a refusal of 30
  // MiB without another measurement.
  clear_pressure_if_room(needed);
  bool on_disk = outcome->store.volume != nullptr;
  // A reservation of zero bytes does not move the flag, and the line is logged only when saves
  // change sides.
  if (needed > 0 && on_disk != spilling) {
    spilling = on_disk;
    log_line(spilling ? "pelkos-core: this Mac's disk is at its floor: saves now land in this Mac's spill folder on "
                        "the drive's storage disk until they upload"
                      : "pelkos-core: this Mac's disk has room above its floor again: saves land on this Mac");
  }
  return outcome;
}

void Cache::set_pressure(const PressureFacts& facts) {
  if (pressure == 1) return;
  pressure = 1;
  ++pressure_changes;
  std::string where = facts.mac ? "the disk under " + root : std::string("this drive's storage disk");
  log_line("pelkos-core: offline caching is paused: " + where + " has " + mb(facts.free) + " MB free, " +
           mb(facts.reserved) + " MB of it promised to writes in flight, under the " + mb(facts.floor) +
           " MB PELK keeps free before it keeps files for itself (a block needs " + std::to_string(facts.need >> 10) +
           " KB). New reads stream to the reader without being kept, read-ahead and pin downloads wait, files kept "
           "offline are untouched, and saves still land down to " +
           mb(save_floor_of(facts.store)) + " MB free");
}

uint8_t Cache::disk_pressure() {
  clear_pressure_if_room(0);
  return pressure;
}

// Leaves the state when `freed` alone covers the need, or else when measured headroom does. State
// 1 needs 1 MiB above the cache floor; state 2 needs the last refused size above the save floor. A
// measurement without an answer leaves the state as it was.
void Cache::clear_pressure_if_room(uint64_t freed) {
  if (pressure == 0) return;
  bool clear = false;
  if (pressure == 1) {
    clear = freed >= kMiB;
    if (!clear) {
      const stores::Store& v = volume_store();
      auto [answered, headroom] = Space::headroom(ledger(v), v.dir, v.floor);
      clear = answered && headroom >= kMiB;
    }
  } else {
    clear = freed >= refused_need;
    // The refused save must fit whole in one store: 10 MiB here and 10 MiB in the spill folder do
    // not clear a need of 20 MiB.
    for (const stores::Store* s : {&stores.mac, stores.spill ? &*stores.spill : nullptr}) {
      if (clear || !s) break;
      auto [answered, headroom] = Space::headroom(ledger(*s), s->dir, save_floor_of(*s));
      clear = answered && headroom >= refused_need;
    }
  }
  if (!clear) return;
  // Chosen before the state is reset, because the text depends on which state is ending.
  const char* what = pressure == 1 ? "offline caching resumes and new reads are kept" : "saves land";
  pressure = 0;
  ++pressure_changes;
  log_line("pelkos-core: the disk under " + root + " has room again: " + what);
}

}  // namespace pelk::cache
