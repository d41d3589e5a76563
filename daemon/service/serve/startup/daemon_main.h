// The entry of pelkos-daemon: records when the process started, narrows a daemon.log open to
// others, points standard error at daemon.log when it is the null device (so a launch by the
// launch service keeps every line once, stamped), claims the group container, runs start-up and
// turns its outcome into the exit status: 0 after success, platform::kNoRestartExitStatus after a
// permanent failure (with the "NOT retrying" line), the one status its unit does not restart
// after, and 1 after any other failure, so the launch service restarts the agent.
#pragma once

#include <cstdint>

#include "daemon/service/serve/startup/run.h"

namespace pelk::service {

// Wall-clock milliseconds when the process started (set by daemon_main first thing).
int64_t process_started_ms();

// The exit status for start-up's outcome, after logging why it ended.
int finish(const Result<void, StartError>& outcome);

// Runs the daemon; launch.places, settings and args come from the process. Before any other thread.
int daemon_main(Launch launch);

inline constexpr const char* kNotRetrying =
    "pelkos-daemon: NOT retrying: no restart can change this, so the agent stops here instead of respawning every "
    "ten seconds. Fix the above and reopen the app.";

}  // namespace pelk::service
