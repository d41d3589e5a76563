// Operation 20: stage the final prefix of a save's scratch copy under a staging session, while the
// save is still being written. Request: u64 session id, u64 from (where the adapter believes the
// session is staged to), u64 to (where its copy is final), text path, optional u8 background flag.
// Reply: u64, the session's staged end after the call.
//
// Thread-safety: runs on connection threads; the table lock only to find or insert the session,
// the session's lock across the whole pass.
#pragma once

#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/serve/wire/connection_handler.h"

namespace pelk::service {

wire::OpResult stage(Daemon& drive, const wire::Request& request);

}  // namespace pelk::service
