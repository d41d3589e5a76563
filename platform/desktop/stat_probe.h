// The liveness probe of a mounted share: how long the file system takes to answer one lookup.
// Thread-safety: any thread; each call runs its own child.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "platform/clock.h"

namespace pelk::desktop {

// Runs "/usr/bin/stat -c %Y -- path" with standard output and error to /dev/null and waits for it.
// Answers the elapsed whole microseconds (the exit status does not matter: the probe looks up a
// name that does not exist, and what counts is that the file system answered), or the system's
// description of why the program could not be started.
std::variant<int64_t, std::string> statProbe(const std::string& path);

// The same with the program and the clock given.
std::variant<int64_t, std::string> statProbeWith(const std::string& program, const std::string& path,
                                                 const platform::NanosClock& clock);

}  // namespace pelk::desktop
