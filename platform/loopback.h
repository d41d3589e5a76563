// The one rule for whether a host address names this machine's loopback interface. Both the
// object-store client (choosing plain http for a local test store) and the gateway client (allowing
// plain http only to a local stand-in) judge addresses by it, so an address one accepts as local
// the other does too. Thread-safe: no state.
#pragma once

#include <string_view>

namespace pelk::platform {

// True when the address (a host with an optional ":port", an IPv6 host in brackets) is exactly
// "localhost", "127.0.0.1" or ::1, compared case-sensitively. The port, when given, is one or more
// ASCII digits. Anything else (a scheme in front, other letter case, other addresses of 127/8, a
// bracketed host followed by anything but a port) is not loopback: the test must not widen what
// may travel unencrypted.
bool is_loopback_address(std::string_view address);

}  // namespace pelk::platform
