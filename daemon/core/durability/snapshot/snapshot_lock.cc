/*
 * Takes one drive's snapshot lock in a single attempt and sorts the failures by their error
 * number.
 */
#include "daemon/core/durability/snapshot/snapshot_lock.h"

#include <cerrno>

#include "daemon/core/durability/snapshot/names.h"

namespace pelk::snapshot {

SnapshotResult<platform::FileLock> lock(const std::string& index_path) {
  auto held = platform::FileLock::acquire(sidecar(index_path, ".snapshot-lock"), platform::LockMode::exclusive,
                                          platform::Wait::try_once, 0600);
  if (held) return std::move(held).value();
  // EWOULDBLOCK is how a non-blocking flock reports another holder, so contention is separated
  // here from real I/O trouble.
  if (held.error().code == EWOULDBLOCK) return Err(SnapshotError::busy());
  return Err(SnapshotError::io(std::move(held).error()));
}

}  // namespace pelk::snapshot
