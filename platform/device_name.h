// The name a person gives a copy of the program to go by instead of the host's (PELK_DEVICE_NAME):
// two copies on one machine (a person trying a second computer beside the first) would otherwise
// both go by the machine's name. Every process of a copy reads it the same way: the application for
// its enrolment, its device row and the labels of its restores, the SMB server for the labels of the
// conflict copies it has the daemon keep (it inherits the variable through the agent supervisor
// the application starts).
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>

namespace pelk::platform {

inline constexpr const char* kDeviceNameVariable = "PELK_DEVICE_NAME";

// The name the variable's value gives (trimmed): none when it is unset (null) or holds only white
// space, so the host's own name stands.
std::optional<std::string> givenDeviceName(const char* value);

}  // namespace pelk::platform
