// The snapshot lock of one drive: "index.sqlite.snapshot-lock" beside the index, created 0600 and
// never removed, flocked exclusively without waiting. It serialises takes and scavenges of one
// drive within a process and across processes; every holder opens the file anew, so two takers in
// one process exclude each other too.
//
// Thread-safety: a lock value is used by one thread at a time.
#pragma once

#include <string>

#include "daemon/core/durability/snapshot/snapshot_error.h"
#include "platform/locks.h"

namespace pelk::snapshot {

// The held lock, released when dropped; Busy when someone else holds it, Io for any other failure.
SnapshotResult<platform::FileLock> lock(const std::string& index_path);

}  // namespace pelk::snapshot
