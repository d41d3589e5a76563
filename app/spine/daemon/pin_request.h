// Operation 5's request: keep an item offline (1) or make it online only (0). The main window's
// item actions send it, and so does the tray's retry of a stopped transfer.
//
// Thread-safety: a pure function.
#pragma once

#include <cstdint>

#include "app/spine/daemon/wire_text.h"

namespace pelk::app {

// The item id, then 1 to keep it offline, 0 to make it online only.
Bytes pinRequest(uint64_t id, bool keepOffline);

}  // namespace pelk::app
