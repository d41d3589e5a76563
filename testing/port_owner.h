// Whether a given process is the one listening on a TCP address, asked of the kernel's socket
// table rather than by connecting: a port free a moment ago can be given to another program's
// listener, which would answer a connect just as well.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <cstdint>

namespace pelk::testing {

// True when a socket listening on IPv4 `address` (network byte order, as in sockaddr_in) and TCP
// `port` is one of `pid`'s open descriptors, as /proc tells it. Thread-safe; reads /proc afresh
// on every call.
bool listens_at(pid_t pid, in_addr_t address, uint16_t port);

}  // namespace pelk::testing
