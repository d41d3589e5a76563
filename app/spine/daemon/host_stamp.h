// The label a restore or a write of the provider carries to the daemon, which keeps it with the
// version or the conflict copy it makes: this device's name, ", " and the local time as
// "yyyy-MM-dd HH.mm.ss", e.g. "studio-laptop, 2024-05-01 14.03.09". The name is the one the device
// goes by everywhere else (its enrolment, its row among the devices), so a copy started with
// PELK_DEVICE_NAME labels its copies with that name and not with the machine's.
// Thread-safety: pure functions, except that the live one reads the device's name and the clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelk::app {

// The label of a device name (none or empty: "this device") at a moment in Unix milliseconds, in
// the local time zone.
std::string hostStampOf(const std::optional<std::string>& hostName, int64_t wallMillis);
// The label of this device now.
std::string hostStamp();

}  // namespace pelk::app
