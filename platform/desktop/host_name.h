// The name this computer goes by, as a person set it: the pretty host name the system's host-name
// service keeps (org.freedesktop.hostname1 on the system bus, when it is there), else the kernel's
// host name; "This device" when both are empty. It names the device when it enrols, so other
// devices list it by that name.
// Thread-safety: hostDisplayName is worked out once per process (thread-safe) and never changes.
#pragma once

#include <optional>
#include <string>

namespace pelk::desktop {

inline constexpr const char* kUnnamedHost = "This device";

const std::string& hostDisplayName();

// The choice itself: the pretty name when it holds more than white space, else the kernel's name,
// else "This device".
std::string hostDisplayNameFrom(const std::optional<std::string>& pretty, const std::optional<std::string>& kernel);

}  // namespace pelk::desktop
