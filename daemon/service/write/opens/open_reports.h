// The operations over a drive's open-file registry: the mounts' open reports (operation 21) and
// the questions asked of what they reported: who holds one file (22), which children of a folder
// are held (23), and how busy the mounts are with the files open for writing (62). Connections
// that close end the sessions they reported.
//
// Thread-safety: runs on connection threads; each handler holds the drive's registry lock for the
// whole operation, the writing of its reply included. Operation 23 reads the folder's children
// under the index's lock first and lets go of it before taking the registry's.
#pragma once

#include <cstdint>
#include <vector>

#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/write/opens/opens.h"
#include "daemon/service/serve/wire/connection_handler.h"

namespace pelk::service::opens {

// Operation 21. Body: u64 session, u32 n, n entries (u64 file, u8 mode, u64 since), then
// optionally the mount's activity (u32 in flight, u64 idle ms); anything after that is ignored.
// A report that changed who holds what nudges the presence worker.
wire::OpResult open_report(Daemon& drive, const wire::Request& request, Clock::time_point now);
// Operation 22. Body: u64 file. Reply: u64 registry version, u32 n, n holders in ascending session
// id (u64 session, u8 mode, u64 since).
wire::OpResult in_use(Daemon& drive, const wire::Request& request, Clock::time_point now);
// Operation 23. Body: u64 folder. Reply: u64 registry version, u32 n, one entry per held child in
// the index's order (u64 child, u8 union of its holders' modes, u64 their earliest since).
wire::OpResult in_use_children(Daemon& drive, const wire::Request& request, Clock::time_point now);
// Operation 62. Reply: u8 known, u32 in flight, u64 idle ms, u32 n, then the files open for
// writing in ascending file id (u64 file, u8 mode, u64 since).
wire::OpResult activity(Daemon& drive, Clock::time_point now);

// A connection closed: ends the sessions it reported, unless they have reported since over
// another connection.
void end_sessions(Daemon& drive, uint64_t connection, const std::vector<uint64_t>& sessions, Clock::time_point now);

}  // namespace pelk::service::opens
