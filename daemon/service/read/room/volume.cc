// Op 38: the share's free space, asked often by the file-sharing agent. It never waits behind a
// held cache once a look at the cache's room has been stored, and uses the last count of the bytes
// that may give way rather than counting again.
#include <mutex>

#include "daemon/core/cache/cache.h"
#include "daemon/core/durability/snapshot/room.h"
#include "daemon/core/index/index.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/read/room/room_ops.h"
#include "daemon/service/read/tree/connections.h"
#include "daemon/service/read/tree/replies.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::service::room {
namespace {

constexpr std::chrono::milliseconds kSlowProbe{500};
constexpr std::chrono::seconds kStaleCount{30};
constexpr uint64_t kVolumeMargin = 5000000000;

uint64_t plus(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
uint64_t minus(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

std::string to_string(unsigned __int128 v) {
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v > 0);
  return s;
}

// A look at the cache's room: taken and stored when the cache is free; when it is held, the last
// stored one, or, before any was stored, one taken once the cache is free again.
cache::RoomSnapshot look(Daemon& drive) {
  std::unique_lock<std::mutex> cache_lock(drive.cache->mu, std::try_to_lock);
  if (cache_lock.owns_lock()) {
    auto taken = std::make_shared<const cache::RoomSnapshot>(drive.cache->room_snapshot());
    std::lock_guard<std::mutex> room_lock(drive.room.lock);
    drive.room.value = taken;
    return *taken;
  }
  {
    std::lock_guard<std::mutex> room_lock(drive.room.lock);
    if (drive.room.value) {
      cache::RoomSnapshot last = *drive.room.value;
      if (!drive.free_said_held.exchange(true)) {
        say(drive.label +
            ": the share's free space was answered from the last look, the drive's cache being held; said once");
      }
      return last;
    }
  }
  std::lock_guard<std::mutex> waited(drive.cache->mu);
  return drive.cache->room_snapshot();
}

}  // namespace

wire::OpResult volume(Daemon& drive, const Now& now) {
  const cache::RoomSnapshot snap = look(drive);

  const auto started = now();
  const std::optional<std::pair<uint64_t, uint64_t>> save_room = snap.save_room();
  const auto took = now() - started;
  if (took >= kSlowProbe) {
    say(drive.label + ": reading the volume's free space took " +
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) + " ms at unix ms " +
        to_string(cache::unix_ms()));
  }

  uint64_t automatic = 0;
  if (auto counted = snap.automatic_counted()) {
    automatic = counted->first;
    const auto age = std::chrono::duration_cast<std::chrono::seconds>(counted->second);
    if (age < kStaleCount) {
      drive.free_said_stale.store(false, std::memory_order_release);
    } else if (!drive.free_said_stale.exchange(true)) {
      say(drive.label + ": the share's free space is answered from a count of the unreclaimable bytes " +
          std::to_string(age.count()) +
          " s old, the free-space count not having finished since; it reads low by anything that became reclaimable "
          "meanwhile; said once until a count lands");
    }
  } else {
    tree::Asked ix = tree::reads_of(drive);
    auto count = snap.automatic(*ix);
    if (!count.ok()) return tree::failed(count.error().text());
    automatic = *count;
  }

  const std::optional<uint64_t> volume_free = snapshot::free_space(drive.root);
  if (!volume_free) {
    say(drive.label + ": could not read free space on the volume holding " + drive.root +
        "; the share's free number is the cache budget's headroom alone and cannot see that disk filling");
  }
  uint64_t free = automatic;
  if (save_room) {
    free = save_room->first;
    if (volume_free) free = std::min(free, minus(*volume_free, kVolumeMargin));
    free = plus(plus(free, automatic), save_room->second);
  }
  wire::Bytes out;
  wire::put_u64(out, plus(free, snap.resident));
  wire::put_u64(out, free);
  return out;
}

}  // namespace pelk::service::room
