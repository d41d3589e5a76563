// The label a restore or a write of the provider carries to the daemon, which keeps it with the
// version or the conflict copy it makes: this device's name, ", " and the local time as
// "yyyy-MM-dd HH.mm.ss", e.g. "studio-laptop, 2024-05-01 14.03.09".
// Thread-safety: pure functions, except that the live ones read the host's name and the clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelk::app {

// The host's own name: the pretty name the system keeps (PRETTY_HOSTNAME in /etc/machine-info),
// else the kernel's host name; none when both are empty.
std::optional<std::string> localHostName();

// The label of a host name (none or empty: "this device") at a moment in Unix milliseconds, in
// the local time zone.
std::string hostStampOf(const std::optional<std::string>& hostName, int64_t wallMillis);
// The label of this host now.
std::string hostStamp();

}  // namespace pelk::app
