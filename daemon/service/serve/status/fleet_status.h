// The fleet status operations: what the application and the extensions poll to watch the daemon.
// Each visits the serving drives in slot order (pending slots are left out), takes each drive's
// locks one at a time, releases them before the next drive, and writes one reply. Apart from the
// re-check flag of operation 9 they change nothing.
//
// Thread-safety: runs on connection threads; every drive field read here is behind its own lock
// or atomic.
#pragma once

#include <chrono>

#include "daemon/service/serve/fleet/fleet.h"
#include "daemon/service/serve/wire/connection_handler.h"

namespace pelk::service::status {

using Clock = std::chrono::steady_clock;

// How long the publication authority may stay silent before operation 9 calls the drive
// unreachable.
inline constexpr Clock::duration kAuthoritySilence = std::chrono::seconds(60);

// Operation 8: the served drives whose index is built, in four runs over the same drives.
wire::OpResult drives(Fleet& fleet);
// Operation 9: each serving drive's reachability, then each drive's count of saves not yet
// published (u64, after the refusal bytes); a flags byte with bit 0 set first asks every drive's
// reach worker to re-check.
wire::OpResult reach(Fleet& fleet, const wire::Request& request, Clock::time_point now);
// Operation 36: the tally of opens refused for lack of a connection.
wire::OpResult refusals(Fleet& fleet, Clock::time_point now);
// Operation 58: whether a cache clear runs anywhere, and the bytes freed.
wire::OpResult clear_progress(Fleet& fleet);

}  // namespace pelk::service::status
