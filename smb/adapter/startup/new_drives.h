// The new-drive task: serves drives the daemon opens after start-up. Every two seconds it asks the
// daemon for its drives, names each one without a share, stands its share up and adds it to the
// running server, and rewrites the share list when a share was added or a placeholder taken over.
// A drive that cannot be stood up yet is said once and tried again each tick; one the server would
// refuse is said once as NOT served and never tried again in this run.
//
// Thread-safety: one task on the service's runtime; it alone touches its Served record after
// start-up. Adding a share takes the server's own lock inside ConfigHandle::add_share.
#pragma once

#include <chrono>
#include <memory>
#include <set>
#include <string>

#include <asio/awaitable.hpp>

#include "smb/adapter/link/daemon.h"
#include "smb/adapter/service/stand_up.h"
#include "smb/adapter/startup/served.h"
#include "smb/server/runtime/timer_clock.h"
#include "smb/server/server/smb_server.h"

namespace pelk::smb::adapter {

inline constexpr std::chrono::seconds kNewDriveTick{2};

struct NewDrives {
  Served served;
  std::string shares_path;  // smb-shares; smb-claims lies beside it
  std::shared_ptr<Daemon> fleet;
  std::string daemon_socket;
  std::string scratch_root;
  StandUpSetup setup;
  std::shared_ptr<SmbServer> server;
  // The drive ids whose "cannot be served yet" line was said.
  std::set<std::string> said_waiting;
};

// One tick (steps 2 to 7): what the loop does after each wait.
asio::awaitable<void> new_drive_tick(NewDrives& task);

// The task: waits kNewDriveTick on `clock`, then a tick, for ever.
asio::awaitable<void> serve_new_drives(std::shared_ptr<NewDrives> task, std::shared_ptr<TimerClock> clock);

}  // namespace pelk::smb::adapter
