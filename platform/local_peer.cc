/*
 * Checks who holds the other end of a socket, bounds how long a single call may wait, and moves
 * whole messages in loops that carry on after short transfers and signals. A time limit reaches
 * those loops as a failed recv or send, which ends them with false.
 */
#include "platform/local_peer.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace pelk::platform {

bool peer_is_us(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

void set_peer_time_limits(int fd, int seconds) {
  // Zero seconds would mean no limit at all.
  timeval tv{seconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool receive_exactly(int fd, void* buf, size_t len, bool* clean_end) {
  auto* p = static_cast<uint8_t*>(buf);
  size_t got = 0;
  while (got < len) {
    const ssize_t n = ::recv(fd, p + got, len - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Written only on failure: a peer closing after 3 of 8 bytes gives n 0 but got 3, so false.
      if (clean_end) *clean_end = n == 0 && got == 0;
      return false;
    }
    got += static_cast<size_t>(n);
  }
  return true;
}

bool send_all(int fd, std::string_view bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace pelk::platform
