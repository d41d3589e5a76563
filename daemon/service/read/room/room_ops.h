// The daemon's side of the shared cache budget and the disk room around it: the cache status
// (op 6), clearing it (op 7), checking a shared limit (op 50), a drive's own limit (op 56) and the share's free space
// (op 38).
//
// Thread-safety: handlers run on connection threads, several at once on one drive or many. Per
// drive they hold one lock at a time; the share's free space takes the cache lock only by trying.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "daemon/service/serve/fleet/fleet.h"
#include "daemon/service/serve/wire/connection_handler.h"

namespace pelk::service::room {

// A drive's share of the cache status: what it keeps offline, what waits to upload and what is held
// for deleted files.
struct DriveFigures {
  uint64_t resident = 0;   // R
  uint64_t pinned = 0;     // P
  uint64_t unreclaimable = 0;  // U
  uint64_t trash = 0;      // T
  std::optional<int64_t> trash_until;
};
struct DriveEntry {
  uint64_t kept_offline = 0;
  uint64_t waiting = 0;
  uint64_t in_trash = 0;
  uint64_t trash_until = 0;
};
DriveEntry entry_of(const DriveFigures& f);

// The room state of op 6: 0 normal, 1 offline caching paused, 2 saves low, 3 saves paused.
uint8_t room_state(uint64_t room, bool paused, bool own_disk, uint64_t largest);

// Op 6; the body is ignored. `executable` is the daemon's own path (empty when unreadable).
wire::OpResult cache_stats(Fleet& fleet, const std::string& executable);
// Op 7. Body: empty for every serving drive, or one text, the id of one drive.
wire::OpResult clear(Fleet& fleet, const wire::Request& request);
// Op 50. Body: u64 the limit asked for.
wire::OpResult check_limit(Fleet& fleet, const wire::Request& request);
// Op 56. Body: text drive id, u64 limit (0 clears the drive's own limit).
wire::OpResult drive_limit(Fleet& fleet, const wire::Request& request);

// Op 38 for the socket's drive; `now` is read around the save-room probe.
using Now = std::function<std::chrono::steady_clock::time_point()>;
wire::OpResult volume(Daemon& drive, const Now& now);

// The path of this daemon's executable, empty when it cannot be read.
std::string own_executable();

}  // namespace pelk::service::room
