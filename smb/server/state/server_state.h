// ServerState: what every task of one server shares: its configuration, the stop signal, the users
// (NT hashes only), the shares, the live connections, the start time NEGOTIATE reports, the
// server-wide counts that bound what peers may hold (opens among them), and the byte ranges opens hold on files.
//
// Thread-safety: any threads. The configuration and start time never change; everything else sits
// behind its own lock or is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "smb/protocol/auth/ntlm.h"
#include "smb/server/runtime/locked.h"
#include "smb/server/runtime/shutdown_notifier.h"
#include "smb/server/state/active_connections.h"
#include "smb/server/state/bounded_count.h"
#include "smb/server/state/byte_range_locks.h"
#include "smb/server/state/open_budget.h"
#include "smb/server/state/server_config.h"
#include "smb/server/state/server_shares.h"

namespace pelk::smb {

using UserCreds = ntlm::UserCreds;

// A peer could otherwise pin memory with connections, or with logons it never finishes.
inline constexpr size_t kMaxLiveConnections = 64;
inline constexpr size_t kMaxIncompleteSessionSetups = 64;

struct ServerState {
  ServerState(ServerConfig config, ntlm::Users users, std::vector<std::shared_ptr<ShareBindings>> bindings);

  static std::shared_ptr<ServerState> make(ServerConfig config, ntlm::Users users,
                                           std::vector<std::shared_ptr<ShareBindings>> bindings) {
    return std::make_shared<ServerState>(std::move(config), std::move(users), std::move(bindings));
  }

  const ServerConfig config;
  ShutdownNotifier shutdown;
  // Set before the shutdown notifier is raised.
  std::atomic<bool> shutting_down{false};
  RwLocked<ntlm::Users> users;
  ServerShares shares;
  ActiveConnections connections;
  // FILETIME when the state was made; 0 when the clock reads before 1970.
  const uint64_t start_time;
  BoundedCount live_connections{kMaxLiveConnections};
  BoundedCount incomplete_session_setups{kMaxIncompleteSessionSetups};
  // Every session's opens together, below the descriptor limit the process had when the state was
  // made; the refusal of an open past it is logged once until an open of many is let in again.
  OpenBudget opens{OpenBudget::descriptor_limit()};
  std::atomic<bool> open_budget_logged{false};
  // A backend's open that failed for want of a descriptor is logged once until one succeeds.
  std::atomic<bool> out_of_descriptors_logged{false};
  ByteRangeLocks byte_ranges;
};

}  // namespace pelk::smb
