// Operation 51, the store status of one drive: where its offline files are (the storage disk's
// own block) and how far a move of them has come (the move block). Request: text drive id.
//
// Thread-safety: runs on any connection thread; each block takes the locks it needs itself.
#pragma once

#include "daemon/service/serve/fleet/fleet.h"
#include "daemon/service/serve/wire/connection_handler.h"

namespace pelk::service::moving {

wire::OpResult store_status(Fleet& fleet, const wire::Request& request);

}  // namespace pelk::service::moving
