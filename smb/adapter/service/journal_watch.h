// The change-journal watch of one served drive. Changes that reach a drive from elsewhere (another
// device's saves, renames, deletions) never pass through the SMB server, so nothing would complete
// the CHANGE_NOTIFY requests a file manager keeps pending for the folders it shows. The watch
// follows the drive's journal with the daemon's long poll (op 40) and, whenever the journal
// moves, completes every pending CHANGE_NOTIFY of the server with STATUS_NOTIFY_ENUM_DIR, which
// makes each client list its folder again.
//
// The first answer only gives the starting position and completes nothing. A failed request or a
// reply shorter than 22 bytes is said once per outage, retried 5 s later (on the link's clock)
// from the same position, and the next answer says the journal answers again.
//
// Thread-safety: one task per drive on the service's runtime; watches share only the server,
// whose notify path takes its own locks one connection at a time. No lock is held across the
// daemon request.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <asio/awaitable.hpp>

#include "smb/adapter/link/daemon.h"
#include "smb/server/server/smb_server.h"

namespace pelk::smb::adapter {

inline constexpr uint32_t kJournalHoldMs = 25'000;
inline constexpr std::chrono::seconds kJournalRetryAfter{5};
inline constexpr size_t kJournalReplyHeader = 22;

// The task body; it never returns and ends only with its runtime.
asio::awaitable<void> watch_journal(std::string share_name, std::shared_ptr<Daemon> link,
                                    std::shared_ptr<SmbServer> server);

}  // namespace pelk::smb::adapter
