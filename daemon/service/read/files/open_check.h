// May a file be opened now (operation 30)? Not when some of its bytes are missing here and the
// drive's store cannot be reached (or the drive has no credentials): the open would stall on a
// fetch that cannot come. Such a refusal is counted in the drive's tally and, while the store is
// unreachable, starts a background probe (one at a time per drive): a fetch of the file's first
// block, whose success puts the drive back online and lets opens through again.
//
// Thread-safety: connection threads. It takes the query connection's lock, then the main index
// lock, then the tally's lock, one at a time. The probe thread shares only the drive with it.
#pragma once

#include <chrono>
#include <cstdint>

#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/serve/wire/reply.h"

namespace pelk::service {

// An outage younger than this does not refuse opens yet.
inline constexpr std::chrono::seconds kOpenGrace{1};

Result<void, wire::OpError> openable(Daemon& drive, uint64_t id);

// Starts the probe of a refused cold open on a thread of its own (not joined), unless one is in
// flight for the drive already.
void start_probe(Daemon& drive, int64_t id, const std::string& name);

}  // namespace pelk::service
