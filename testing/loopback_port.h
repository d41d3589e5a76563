// A TCP port on 127.0.0.1 for a server a test starts in another process, which binds it later: a
// service may ask its daemon for half a minute before it listens. A port the kernel picked and let
// go is not enough for that: any connection's local port or any bind to port 0 on the machine can
// be given it meanwhile, and on a loaded machine running tests side by side one was. So the port
// comes from below the kernel's ephemeral range, which the kernel never hands out by itself, and
// is held against the other test processes by a lock on a file per port in /tmp/pelk-test-ports,
// kept until this process exits. Where the ephemeral range leaves no room below it, the port is
// the kernel's pick, as before.
//
// Thread-safe.
#pragma once

#include <string>

namespace pelk::testing {

// A port nothing listens on now and no other test process holds; never the same one twice in
// one process. -1 when none could be found.
int free_loopback_port();

// The lock file that holds `port` for the process that locks it (flock, exclusive).
std::string port_lock_path(int port);
// Whether the ports come from below the ephemeral range; false where it leaves no room there.
bool ports_below_the_ephemeral_range();
// The first port of the kernel's ephemeral range; 0 when it cannot be read.
int first_ephemeral_port();

}  // namespace pelk::testing
