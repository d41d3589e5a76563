// Operation 14: commit a save made through a mount. The adapter names the item, the content
// version the save started from, the staged copy, and optionally the staging session it staged the
// copy's prefix under; the daemon stages the rest, checks the item under the drive's locks and
// installs the block map as the item's new version through the drive's group commit, writing
// progress frames while it works. The reply is sent only once the commit that holds the install is
// done.
//
// Request: u64 item, u64 base, text path; optional u64 session and u8 vouched; optional u8 flags
// (bit 0 landing, bit 1 the caller understands 0xF8, bit 2 progress frames, bit 3 background) and a
// text, the conflict label. Reply: u64 item, u64 size, u64 content version.
//
// Thread-safety: runs on connection threads. Locks, in order: the session table (only to take
// sessions out), the committed session's own lock (to the end), `install_lock` (per attempt, from
// its checks to the start of its install: the install itself runs without it, in the group
// commit, which other saves join), the cache lock and the shared index lock (per attempt, for the
// checks and the staging only).
#pragma once

#include <cstdint>

#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/serve/wire/connection_handler.h"

namespace pelk::service {

wire::OpResult commit_to_reporting(Daemon& drive, const wire::Request& request);

// A fresh session id of the daemon's own: top bit set, never one the drive's table holds.
uint64_t commit_session(Daemon& drive);

}  // namespace pelk::service
