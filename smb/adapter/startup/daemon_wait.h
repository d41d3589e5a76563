// Waiting for the daemon at agent start-up. The login agents start together, so the daemon may
// not answer yet; the service waits for it instead of exiting (an exit would only be restarted
// into the same wait). Then, while the daemon answers but lists no drive (it may still be opening
// them), it asks again a few times before it serves a share without a drive.
//
// until_listable: asks for the drive list (op 8); a non-empty list ends the wait. With an empty
// list, a root listing (op 3) that succeeds shows the daemon answers with no drive, which ends the
// wait too. Otherwise the listing's error is said once per distinct reason (the failure id the
// link gives each try aside), and the service waits 1, 2, 4, 8, 15, 15, ... seconds between
// tries; when it had said a reason it says the daemon lists again.
//
// ask_again: with the list still empty, asks again after 1, 2, 4, 8 and 15 s (one line each), and
// says when it still lists none; a non-empty answer ends it at once.
//
// Thread-safety: one task; the waits are on the given clock.
#pragma once

#include <chrono>
#include <vector>

#include <asio/awaitable.hpp>

#include "smb/adapter/link/daemon.h"
#include "smb/adapter/service/claims.h"
#include "smb/server/runtime/timer_clock.h"

namespace pelk::smb::adapter {

inline constexpr std::chrono::seconds kFirstDaemonWait{1};
inline constexpr std::chrono::seconds kLongestDaemonWait{15};

asio::awaitable<std::vector<DriveRecord>> until_listable(Daemon& fleet, TimerClock& clock);
asio::awaitable<std::vector<DriveRecord>> ask_again(Daemon& fleet, TimerClock& clock, std::vector<DriveRecord> drives);

}  // namespace pelk::smb::adapter
