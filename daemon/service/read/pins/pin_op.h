// Operation 5: keep an item offline (pin it and start fetching what it misses) or free it up
// (clear its pins and release its blocks from this Mac, except what cannot go yet).
#pragma once

#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/serve/wire/connection_handler.h"

namespace pelk::pins {

// The outcome byte of a pin refused for want of room.
inline constexpr uint8_t kNoRoom = 3;

wire::OpResult pin(service::Daemon& drive, const wire::Request& request);

}  // namespace pelk::pins
