// The two questions a client asks of presence: who holds one project file open on another machine
// (operation 42, on the drive's socket), and every held project file of every served drive
// (operation 66). Both read the gateway's last answer as the drive's presence worker kept it; an
// answer 10 s old or older counts as none.
//
// Thread-safety: any connection thread may call them. Operation 42 takes the drive's index lock,
// releases it and then takes its presence lock; operation 66 never holds both at once.
#pragma once

#include "daemon/service/serve/fleet/fleet.h"
#include "daemon/service/workers/presence/presence_record.h"
#include "daemon/service/serve/wire/reply.h"
#include "daemon/service/serve/wire/connection_handler.h"

namespace pelk::service::presence {

// Request: u64 item id. Reply: one PRES record.
wire::OpResult presence_of(Daemon& drive, const wire::Request& request, Clock::time_point now);

// Request: empty. Reply: u8 complete, text note, u32 n, then n held files.
wire::OpResult open_elsewhere(Fleet& fleet, Clock::time_point now);

}  // namespace pelk::service::presence
