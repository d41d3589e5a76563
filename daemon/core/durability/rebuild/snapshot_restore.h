// The restore a drive open hands to ensure: the drive's snapshots read through snapshot::restore,
// with what it says about how the restore went written to standard error.
//
// Thread-safety: as snapshot::restore.
#pragma once

#include <string>

#include "daemon/core/durability/rebuild/ensure.h"

namespace pelk::rebuild {

Restore snapshot_restore();

// A restore that looks under `own` first (on layout 2 a Mac's snapshots lie in its own workspace)
// and, when no snapshot lies there, under the prefix the rebuild passes, where a Mac kept them
// before they went to its workspace. Any other failure under `own` is the answer.
Restore own_snapshots_first(Restore restore, std::string own);

}  // namespace pelk::rebuild
