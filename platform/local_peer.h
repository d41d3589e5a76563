// Small exchanges over a connected local (unix) stream socket between our own processes: whether
// the peer runs as our user, per-call time limits, and reading or sending exactly so many bytes.
// Sends never raise SIGPIPE.
//
// Thread-safety: no state; a socket is used by one thread at a time.
#pragma once

#include <cstddef>
#include <string_view>

namespace pelk::platform {

// Whether the process at the other end runs as our effective user (SO_PEERCRED).
bool peer_is_us(int fd);

// Each later receive and send on the socket gives up after `seconds`.
void set_peer_time_limits(int fd, int seconds);

// Reads exactly `len` bytes: false at the end of the stream, a time limit or an error. `clean_end`,
// when given, tells whether the stream ended before any byte of this read (a peer that closed
// between messages rather than inside one).
bool receive_exactly(int fd, void* buf, size_t len, bool* clean_end = nullptr);

// Sends every byte: false on a time limit or an error.
bool send_all(int fd, std::string_view bytes);

}  // namespace pelk::platform
