// TCP keepalive on an accepted connection: a loopback peer that vanishes without closing is
// noticed after 60 s idle plus 4 probes 15 s apart. Thread-safe: no state.
#pragma once

#include "platform/io_error.h"

namespace pelk::smb::keepalive {

inline constexpr int kIdleSeconds = 60;
inline constexpr int kIntervalSeconds = 15;
inline constexpr int kProbes = 4;

// Sets SO_KEEPALIVE, the idle time, the probe interval and the probe count, in that order,
// stopping at the first call that fails and answering its error.
IoResult<void> arm(int fd);

}  // namespace pelk::smb::keepalive
