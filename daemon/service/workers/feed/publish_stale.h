// Publishing why the drive's authority (the gateway's change feed) is held back, for the
// reachability reply: a reason keeps the instant it was first published until the record clears.
//
// Thread-safety: any thread; the record's own lock is held only to write it.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "daemon/service/serve/fleet/drive.h"

namespace pelk::service {

// Stores the reason; "since" becomes `now` only when the record held none. No reason clears it.
void publish_stale(Guarded<std::optional<Daemon::Silence>>& record, std::optional<std::string> reason,
                   std::chrono::steady_clock::time_point now);

}  // namespace pelk::service
