#pragma once
// A TCP socket listening on 127.0.0.1 at a port the kernel picks, for the tests' own servers.
#include <netinet/in.h>

namespace pelk::testing {

struct LoopbackListener {
  int fd = -1;  // -1 when the socket could not be made; otherwise the caller closes it
  int port = 0;
  sockaddr_in address{};
};

// Listens with `backlog` (0 lets the accept queue fill at once, for peers that never answer).
LoopbackListener listen_on_loopback(int backlog);

// Listens on 127.0.0.1:`port` as a server does, reusing the address: a port a finished
// connection left in TIME_WAIT is a server's to take. The descriptor, which the caller closes, or
// -1 when it cannot.
int listen_on_loopback_port(int port);

}  // namespace pelk::testing
