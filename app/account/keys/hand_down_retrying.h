// The drive-key hand-down repeated while the daemon may still be starting: each failed attempt
// asks the daemon for its drive list, and only when that fails too (the daemon is not answering)
// waits min(0.5 x 2^(attempt - 1), 8) seconds and tries again, unless the wait would pass the
// budget. The budget bounds only the waits; a request that hangs until the client's time limit is
// not cut short.
// Thread-safety: runs on the calling thread and sleeps it between attempts, so it belongs on a
// worker thread, never on the GUI thread. The clock is the caller's and is used by this thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "app/account/daemon_hand_down.h"
#include "app/spine/daemon/daemon_client.h"

namespace pelk::app {

// Seconds on a monotonic clock, and a sleep of the calling thread; tests give a clock of their own.
struct HandDownClock {
  std::function<double()> now;
  std::function<void(double seconds)> sleep;
  // The monotonic clock and a real sleep.
  static HandDownClock system();
};

struct HandDownOutcome {
  pelk::Result<account::DaemonDriveKeys::Result, account::DeviceIdentityError> result;
  int64_t attempts = 1;  // counted from 1
};

// The wait after a failed attempt (counted from 1): 0.5, 1, 2, 4, 8, 8, ... seconds.
double handDownWait(int64_t attempt);

HandDownOutcome handDownRetrying(const DaemonRequesting& client, double budget, const HandDownClock& clock,
                                 const account::DeviceIdentity& identity = account::DeviceIdentity());

}  // namespace pelk::app
