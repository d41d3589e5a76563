// Whether a process of our own is the one listening on a TCP port, for fixtures that start a
// server at a port picked beforehand and must not take another's server there for their own.
#pragma once

#include <sys/types.h>

namespace pelk::testing {

// True when a socket listening on TCP `port` (IPv4, any local address) is one of `pid`'s open
// descriptors, as /proc tells it. Thread-safe; reads /proc afresh on every call.
bool listens_at(pid_t pid, int port);

}  // namespace pelk::testing
