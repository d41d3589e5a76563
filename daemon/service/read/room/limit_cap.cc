/*
 * Adds up what the given drives hold in cache, then passes the sum to cache::limit_cap with the
 * floor and free space of the volume the first drive reports. The sum is gathered drive by drive
 * and is not a picture of one instant. Every drive passed in must have a cache. Unreadable free
 * space is logged once, and again only after a successful read in between.
 */
#include "daemon/service/read/room/limit_cap.h"

#include <atomic>
#include <mutex>

#include "daemon/core/cache/cache.h"
#include "daemon/service/serve/log/daemon_log.h"

namespace pelk::service::room {
namespace {

std::atomic<bool> free_unreadable_said{false};

uint64_t plus(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

}  // namespace

std::optional<uint64_t> fleet_limit_cap(const std::vector<std::shared_ptr<Daemon>>& drives) {
  if (drives.empty()) return std::nullopt;
  uint64_t resident = 0;
  for (const auto& drive : drives) {
    std::lock_guard<std::mutex> lock(drive->cache->mu);
    resident = plus(resident, drive->cache->resident);
  }
  const Daemon& first = *drives.front();
  std::pair<uint64_t, std::optional<uint64_t>> volume;
  {
    std::lock_guard<std::mutex> lock(first.cache->mu);
    volume = first.cache->limit_volume();
  }
  const auto& [floor, free] = volume;
  if (!free) {
    // exchange returns the old value, so of several threads failing together just one logs.
    if (!free_unreadable_said.exchange(true)) {
      say("could not read free space on the volume holding " + first.root +
          "; the largest cache limit this Mac can give is unknown, so a new limit is refused until it can be read");
    }
    return std::nullopt;
  }
  if (free_unreadable_said.exchange(false)) {
    say("free space on the volume holding " + first.root + " reads again; cache limits are checked against it");
  }
  return cache::limit_cap(resident, *free, floor);
}

}  // namespace pelk::service::room
