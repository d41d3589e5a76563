/*
 * Replaces the store set in a live drive's cache. The new set is opened before the cache lock is
 * taken, so a failed open leaves the cache as it was.
 */
#include "daemon/service/moving/reattach.h"

#include <mutex>

#include "daemon/core/cache/cache.h"
#include "daemon/core/stores/stores.h"

namespace pelk::service::moving {

Result<void, std::string> reattach(Daemon& drive) {
  auto fresh = stores::Stores::open(drive.root, drive.key);
  if (!fresh.ok()) return Err(fresh.error().text);
  std::lock_guard<std::mutex> lock(drive.cache->mu);
  drive.cache->refresh_stores(std::move(*fresh));
  drive.cache->attached_now();
  return {};
}

}  // namespace pelk::service::moving
