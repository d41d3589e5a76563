// The name this computer goes by, as a person set it: the pretty host name the system's host-name
// service keeps (org.freedesktop.hostname1 on the system bus, when it is there), else the kernel's
// host name; "This device" when both are empty. It names the device when it enrols, so other
// devices list it by that name. A copy started with PELK_DEVICE_NAME set goes by that name instead:
// two copies on one machine (a person trying a second computer beside the first) would otherwise
// enrol under one name and be listed as twins (platform/device_name.h reads it).
// The labels of this device's restores and conflict copies name it by the same rule (deviceName),
// keeping their own words for a device with no name.
// Thread-safety: deviceName and hostDisplayName are worked out once per process (thread-safe) and
// never change.
#pragma once

#include <optional>
#include <string>

namespace pelk::desktop {

inline constexpr const char* kUnnamedHost = "This device";

const std::string& hostDisplayName();

// The name hostDisplayName shows before its "This device": none when PELK_DEVICE_NAME, the pretty
// name and the kernel's name are all blank.
const std::optional<std::string>& deviceName();

// The choice itself: the pretty name when it holds more than white space, else the kernel's name,
// else "This device".
std::string hostDisplayNameFrom(const std::optional<std::string>& pretty, const std::optional<std::string>& kernel);
// The same choice without the last: none when both are blank.
std::optional<std::string> hostNameFrom(const std::optional<std::string>& pretty, const std::optional<std::string>& kernel);

}  // namespace pelk::desktop
