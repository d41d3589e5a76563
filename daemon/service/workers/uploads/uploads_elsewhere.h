// Operation 60: every upload other devices have under way into the served drives, as this machine
// lists them, so the application can show what is still on its way.
//
// Thread-safety: any connection thread; each drive's index lock is held while its listings are read.
#pragma once

#include <cstdint>

#include "daemon/service/serve/fleet/fleet.h"
#include "daemon/service/serve/wire/reply.h"

namespace pelk::service::uploads {

// Request: empty. Reply: u32 count, then per upload: text drive, u64 file id, u64 size, u64 sent,
// u8 state (0 in progress, 1 stalled, 2 not heard from), u64 for how long (ms), text device name,
// text path, text line. `now_ms` is the unix ms the states are judged at.
wire::OpResult uploads_elsewhere(Fleet& fleet, int64_t now_ms);

}  // namespace pelk::service::uploads
