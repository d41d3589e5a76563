/*
 * Turns on TCP keepalive for a socket and sets its idle time, probe interval and probe count,
 * stopping at the first option that is refused.
 */
#include "smb/server/connection/keepalive.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace pelk::smb::keepalive {
namespace {

IoResult<void> set(int fd, int level, int name, int value, const char* what) {
  if (setsockopt(fd, level, name, &value, sizeof value) != 0) return Err(IoError::last(what));
  return {};
}

}  // namespace

// Options set before a failure stay in force, so an error does not mean the socket is unchanged.
IoResult<void> arm(int fd) {
  if (auto r = set(fd, SOL_SOCKET, SO_KEEPALIVE, 1, "set SO_KEEPALIVE"); !r) return r;
  if (auto r = set(fd, IPPROTO_TCP, TCP_KEEPIDLE, kIdleSeconds, "set TCP keepalive idle time"); !r) return r;
  if (auto r = set(fd, IPPROTO_TCP, TCP_KEEPINTVL, kIntervalSeconds, "set TCP_KEEPINTVL"); !r) return r;
  return set(fd, IPPROTO_TCP, TCP_KEEPCNT, kProbes, "set TCP_KEEPCNT");
}

}  // namespace pelk::smb::keepalive
