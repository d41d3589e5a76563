// Operation 31: the saves still under way on this machine over every serving drive, so that the
// application can wait for them before it replaces the daemon.
//
// Thread-safety: runs on connection threads; each drive's registry is read under its own lock,
// one drive at a time.
#pragma once

#include <chrono>

#include "daemon/service/serve/fleet/fleet.h"
#include "daemon/service/serve/wire/connection_handler.h"

namespace pelk::service::status {

// Reply: u32 n, then n pairs (u64 file id, u64 since), drive by drive in slot order, each drive's
// saves by since and then file id, all read at the one instant `now`.
wire::OpResult saving(Fleet& fleet, std::chrono::steady_clock::time_point now);

}  // namespace pelk::service::status
