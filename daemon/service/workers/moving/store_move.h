// Op 53: moving a drive's offline files to another disk. Request: text drive id; text destination
// (the mount point of the disk to move to, empty for this Mac's disk); u8 mode (0 move there, 2 let
// go of the disk being moved off; any other mode asks for what is not offered yet). Reply: u8 started (0 started or nothing to do,
// 1 refused); text why; text action (empty unless refused).
//
// Thread-safety: runs on connection threads; the decisions of every call are serialised, so two
// moves of one drive never interleave. The destination's check runs as a bounded job.
#pragma once

#include <chrono>

#include "daemon/service/serve/fleet/fleet.h"
#include "daemon/service/workers/moving/let_go.h"
#include "daemon/service/workers/moving/volume_for.h"
#include "daemon/service/serve/wire/connection_handler.h"

namespace pelk::service::moving {

wire::OpResult store_move(Fleet& fleet, const wire::Request& request, const DestinationCheck& check = check_destination,
                          std::chrono::nanoseconds bound = kDestinationBound,
                          const CountWaitingSaves& waiting = waiting_on_missing_disk);

}  // namespace pelk::service::moving
