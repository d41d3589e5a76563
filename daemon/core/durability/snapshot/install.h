// Installing a checked copy as the drive's index in one step: a hard link, which refuses a target
// that appeared meanwhile, made durable by flushing the file and then the drive root.
//
// Thread-safety: a plain function.
#pragma once

#include <string>

#include "daemon/core/durability/snapshot/snapshot_error.h"

namespace pelk::snapshot {

// Corrupt when the staged file left a "-wal", "-shm" or "-journal" companion (the copy may be
// incomplete); the staged file flushed; check_empty on the target; the link (NotEmpty when the
// target exists by then, Io otherwise); the root flushed. A link made before a failing root flush
// stays.
SnapshotResult<void> install(const std::string& staged, const std::string& target, const std::string& root);

}  // namespace pelk::snapshot
