// Operation 39, the drive-key handover: the list of drives waiting on this Mac's key, and the
// means to open them handed down by the application, after which every pending drive is mounted
// again.
//
// Thread-safety: runs on connection threads; the device keys are held under their own lock, which
// is released before pending drives are mounted.
#pragma once

#include "daemon/service/serve/fleet/fleet.h"
#include "daemon/service/drives/handover/device_keys.h"
#include "daemon/service/drives/handover/waiting_faults.h"
#include "daemon/service/serve/wire/connection_handler.h"

namespace pelk::service::handover {

// An empty body lists the waiting drives; otherwise the body is one or more entries (text drive id,
// text recipient, 64 bytes), and the reply counts the drives opened and still waiting. A listing
// logs each waiting drive's envelope fault once per cause (`faults`).
wire::OpResult drive_keys(Fleet& fleet, const wire::Request& request, DeviceKeys& keys,
                          WaitingFaults& faults = waiting_faults());

}  // namespace pelk::service::handover
