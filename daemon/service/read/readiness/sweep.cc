/*
 * Finds a drive's readiness record and, when pins change, marks it and then the cache's pinned
 * figure as stale.
 */
#include "daemon/service/read/readiness/sweep.h"

#include <stdexcept>

#include "daemon/core/cache/cache.h"
#include "daemon/service/serve/fleet/drive.h"

namespace pelk::readiness {

Sweep& sweep_of(service::Daemon& drive) {
  if (!drive.sweep) throw std::logic_error(drive.label + ": the drive record was made without its readiness record");
  return *drive.sweep;
}

void pins_moved(service::Daemon& drive) {
  {
    Sweep& sweep = sweep_of(drive);
    std::lock_guard<std::mutex> held(sweep.lock);
    sweep.pins_moved = true;
    ++sweep.pins_moved_count;
  }
  if (!drive.cache) return;
  std::lock_guard<std::mutex> held(drive.cache->mu);
  // A weighing under way compares this with the epoch it read first and leaves the cache's figure
  // alone if it moved.
  ++drive.cache->pin_epoch;
  drive.cache->pins_counted = false;
}

}  // namespace pelk::readiness
