// Opens the drive's stores again from its storage record and the mounted disks, and puts them in
// place in the drive's cache (within the watch's bound): after a move is recorded, and when a pass
// retires the disk moved off.
#pragma once

#include <string>

#include "daemon/service/serve/fleet/drive.h"
#include "platform/result.h"

namespace pelk::service::moving {

// The error's text when the stores could not be opened; the cache keeps its old set then.
Result<void, std::string> reattach(Daemon& drive);

}  // namespace pelk::service::moving
