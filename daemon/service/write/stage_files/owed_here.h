// Whether a save of one item is still owed from this machine: some entry of the drive's staging
// folders (the last eight characters of the drive id under each stage root, their "recovery"
// folders, and the roots themselves) is an intent or a parked note of a save of it. The publish
// pass asks it of a file created empty, so that the file is not shown to other machines as empty
// while its bytes are still on their way. The first time an item is found owed it is said once
// per process.
//
// Thread-safety: reads the file system; the set of items already said has a lock of its own.
#pragma once

#include <cstdint>

#include "daemon/service/serve/fleet/drive.h"

namespace pelk::service::stage_files {

bool owed_here(const Daemon& drive, int64_t item);

}  // namespace pelk::service::stage_files
