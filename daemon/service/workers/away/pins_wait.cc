/*
 * Both tests read the cache's own store set under one lock, so they judge the same state; a drive
 * without a cache does not wait.
 */
#include "daemon/service/workers/away/pins_wait.h"

#include <mutex>

#include "daemon/core/cache/cache.h"

namespace pelk::service::away {

bool pins_wait(Daemon& drive) {
  if (!drive.cache) return false;
  std::lock_guard<std::mutex> lock(drive.cache->mu);
  const stores::Stores& s = drive.cache->stores;
  if (s.disk_away) return true;
  return s.disk && s.disk->volume && !s.disk->volume->writable && !s.fallback_mac;
}

}  // namespace pelk::service::away
