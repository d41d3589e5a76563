/*
 * Builds a drive's SaveIndex on first use and returns the same object afterwards; concurrent first
 * callers wait in call_once until it exists.
 */
#include "daemon/service/write/save/save_index.h"

#include <memory>
#include <mutex>

#include "daemon/core/cache/cache.h"

namespace pelk::service {

SaveIndex& save_index(Daemon& drive) {
  std::call_once(drive.save_index_made, [&drive] {
    std::string path;
    {
      std::lock_guard hold(drive.cache->mu);
      path = drive.cache->index_path();
    }
    drive.save_index = std::make_shared<SaveIndex>(std::move(path));
  });
  return *drive.save_index;
}

}  // namespace pelk::service
