// Operation 10: commit a whole local file as a file of a folder in one call, and the question a
// publish pass asks of a file created empty: whether a mount still may write it.
//
// Request: u64 folder id, text name, text local path. Reply: u64 new item id, u64 size, u64
// content version. No progress frames.
//
// Thread-safety: runs on connection threads; holds the drive's cache lock for the whole chunk,
// write and install, then the shared index lock for the reads of the result.
#pragma once

#include <cstdint>

#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/serve/wire/connection_handler.h"

namespace pelk::service {

wire::OpResult commit_file(Daemon& drive, const wire::Request& request);

// Whether a mount still may write the file at `now`, under the drive's open-file registry lock.
bool held_for_write(Daemon& drive, int64_t file, opens::Clock::time_point now = opens::Clock::now());

}  // namespace pelk::service
