// The unreclaimable-space worker of one drive: counts, on a connection of its own and with no
// cache lock held, the cached bytes that cannot be evicted yet and the bytes still held for deleted
// files, and stores them for the status operations to read instead of counting under the lock.
//
// Thread-safety: one worker per drive, on its own thread; it takes the cache lock only to store
// what it counted. The trash-count-failing flag is shared by every drive's worker and atomic.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "daemon/core/index/change_stamp.h"
#include "daemon/core/index/index.h"
#include "daemon/service/serve/fleet/drive.h"

namespace pelk::service::room {

// What the worker's last good counts were and where the index stood when it read them: the
// counts read nothing but the index, so a pass at the same stamp keeps them instead of reading
// again, and a drive at rest costs a look at its stamp every pass rather than a count.
struct UnreclaimableCounts {
  index::ChangeStamp at;
  uint64_t bytes = 0;
  bool slow = false;
  index::TrashHeld trash;
};

// Failures the worker has said and not yet seen end, both clear at first; the last good counts.
struct UnreclaimableMarks {
  bool count_failing = false;
  bool checkpoint_failing = false;
  std::optional<UnreclaimableCounts> last;
};

// One pass: both counts (read again only when the index moved since the last good ones), stored
// under the cache lock.
void unreclaimable_pass(Daemon& drive, index::Index& index, UnreclaimableMarks& marks);
// After each pass: a passive checkpoint of the connection's write-ahead log.
void checkpoint_wal(Daemon& drive, index::Index& index, UnreclaimableMarks& marks);

// How long the worker rests after a pass that took `took`: as long again, and never under 5 s, so
// it is busy at most about half the time.
std::chrono::steady_clock::duration rest_after(std::chrono::steady_clock::duration took);

// The worker's loop on its connection. It holds the drive only for a pass, and ends once the drive
// is gone (which never happens while the daemon runs: drives are never closed).
void run_unreclaimable_worker(const std::weak_ptr<Daemon>& drive, index::Index index);

}  // namespace pelk::service::room
