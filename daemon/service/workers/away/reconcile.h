// Taking back this Mac's spill folder: saves that landed on the storage disk while this Mac's disk
// was at its floor, owed to the index after a rebuild that ran without the disk. Asked on every
// look while the disk is attached, and when it comes back.
//
// Thread-safety: the take-back opens an index connection of its own; the resident total is
// recounted under the drive's cache lock.
#pragma once

#include "daemon/service/serve/fleet/drive.h"

namespace pelk::service::away {

void reconcile(Daemon& drive);

}  // namespace pelk::service::away
