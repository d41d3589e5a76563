// One reading of the delay probe: how long a small round trip to the object store took, and the
// network address it went through, so that the controller can tell a slower link from another one.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace pelk::yielding {

// Monotonic nanoseconds; every time of the pacing code is one of these.
using Nanos = int64_t;

struct Probed {
  enum class Trip {
    Measured,     // round_trip holds the reading
    Lost,         // the probe got no answer
    NotMeasured,  // no probe could be made (no address yet, ...)
  };
  Trip trip = Trip::NotMeasured;
  std::chrono::nanoseconds round_trip{0};
  // The address the probe went through (IPv4 dotted or IPv6 text form), when known. Two paths
  // differ when their texts differ, which covers a change of IP version.
  std::optional<std::string> path;

  static Probed measured(std::chrono::nanoseconds rtt, std::optional<std::string> path = std::nullopt) {
    return Probed{Trip::Measured, rtt, std::move(path)};
  }
  static Probed lost() { return Probed{Trip::Lost, {}, std::nullopt}; }
  static Probed not_measured() { return Probed{}; }
};

}  // namespace pelk::yielding
