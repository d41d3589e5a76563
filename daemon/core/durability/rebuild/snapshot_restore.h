// The restore a drive open hands to ensure: the drive's snapshots read through snapshot::restore,
// with what it says about how the restore went written to standard error.
//
// Thread-safety: as snapshot::restore.
#pragma once

#include "daemon/core/durability/rebuild/ensure.h"

namespace pelk::rebuild {

Restore snapshot_restore();

}  // namespace pelk::rebuild
