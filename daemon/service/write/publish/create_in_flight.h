// Whether a file created empty must not be published as empty yet. A create is only the first half
// of a save: the mount commits the bytes when the file is closed, so until then the file is a save
// in flight, not an empty version of anything. It stays in flight while it is younger than 10 s,
// while a mount may still write it (held for writing, its writer's connection closed less than
// 30 s ago, or the registry itself younger than 30 s) and while a staging folder still owes a save
// of it. Once none of that holds, its created-empty mark is dropped and it publishes as the empty
// file it is, with a line that says so.
//
// Thread-safety: runs on the drive's upload-worker thread with that worker's index connection; the
// drive's open-file registry is read under its own lock.
#pragma once

#include <cstdint>

#include "daemon/core/index/index.h"
#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/write/opens/opens.h"

namespace pelk::service::publish {

// How long after its create a file is in flight whatever else holds.
inline constexpr int64_t kCreateSettlesMs = 10000;

// `now` is the registry's clock; the creation time is judged on the index's wall clock.
index::IndexResult<bool> create_in_flight(index::Index& index, int64_t file, Daemon& drive,
                                          opens::Clock::time_point now);

}  // namespace pelk::service::publish
