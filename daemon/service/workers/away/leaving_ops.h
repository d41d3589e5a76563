// The two operations by which the application steers storage disks: a disk about to leave (every
// drive lets go of it first, and it is set aside for 30 s) and a drive's storage asked about: look
// again, or "Use this Mac" switched on or off.
//
// Thread-safety: run on connection threads; each re-attach takes the drive's attach lock.
#pragma once

#include "daemon/service/serve/fleet/fleet.h"
#include "daemon/service/serve/wire/connection_handler.h"

namespace pelk::service::away {

// Op 54. Body: text, the mount point of the volume about to leave. Reply: empty.
wire::OpResult store_leaving(Fleet& fleet, const wire::Request& request);

// Op 55. Body: text drive id, u8 verb (0 look again, 1 "Use this Mac" on, 2 off). Reply: the away
// block.
wire::OpResult store_away(Fleet& fleet, const wire::Request& request);

}  // namespace pelk::service::away
