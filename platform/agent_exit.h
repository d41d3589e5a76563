// The exit status of a login agent whose start-up failed in a way no restart can mend (a drive
// folder that is not there, a socket folder that cannot be made). The agents' units restart them
// after every other end, a SIGTERM and an exit 0 among them, and name this status as the one end
// that leaves them down; the application reads it in the service manager's ExecMainStatus. 78 is
// the system's "configuration error" status, which no other end of the agents uses.
// Thread-safety: a constant.
#pragma once

namespace pelk::platform {

inline constexpr int kNoRestartExitStatus = 78;

}  // namespace pelk::platform
