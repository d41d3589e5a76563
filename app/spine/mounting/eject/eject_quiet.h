// Waiting on a drive's activity report before an eject: for a quiet moment (nothing in flight, no
// saving write, 50 ms since the last request; at most about 2 s), or until saves end (at most
// about 120 s). Each poll asks the daemon anew, 0.25 s per socket operation; a daemon that does
// not answer ends the wait at once as unknown.
// Thread-safety: each call blocks its own thread and shares nothing; the polling's functions run
// on that thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/spine/mounting/eject/drive_activity.h"

namespace pelk::mounting {

namespace EjectQuiet {

struct Quiet {
  enum class Kind { quiet, busy, unknown };
  Kind kind = Kind::unknown;
  double seconds = 0;     // quiet, busy: seconds waited
  uint32_t inFlight = 0;  // busy: the last count in flight
  std::string reason;     // unknown
  bool operator==(const Quiet&) const = default;
};

struct Waited {
  enum class Kind { done, stillSaving, unknown };
  Kind kind = Kind::unknown;
  double seconds = 0;
  std::string reason;
  bool operator==(const Waited&) const = default;
};

}  // namespace EjectQuiet

// What the waits poll and how they keep time.
struct ActivityPolling {
  std::function<std::optional<DriveActivity>()> fetch;
  std::function<double()> uptime;             // seconds on the monotonic clock
  std::function<uint64_t()> wallMs;           // milliseconds since 1970
  std::function<void(double seconds)> sleep;  // the thread's sleep
  // Op 62 on this socket with a new client and 0.25 s per operation, the system's clocks.
  static ActivityPolling live(const std::string& socket_path);
};

inline constexpr double kQuietBudgetSeconds = 2.0;
inline constexpr double kSavedBudgetSeconds = 120.0;

EjectQuiet::Quiet waitForQuietMoment(const ActivityPolling& polling);
EjectQuiet::Waited waitUntilSaved(const ActivityPolling& polling);

}  // namespace pelk::mounting
