/*
 * Both functions make a close-on-exec IPv4 TCP socket, bind it to loopback and listen, closing the
 * descriptor if a step after its creation fails, so the caller owns one only on success.
 */
#include "testing/loopback_listener.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pelk::testing {

LoopbackListener listen_on_loopback(int backlog) {
  LoopbackListener l;
  l.address.sin_family = AF_INET;
  l.address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return l;
  socklen_t len = sizeof l.address;
  // The port in l.address is still 0, so bind has the kernel choose one; getsockname then writes
  // the choice back, and l.port is read from there.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&l.address), sizeof l.address) != 0 || ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&l.address), &len) != 0) {
    ::close(fd);
    return l;
  }
  l.fd = fd;
  l.port = ntohs(l.address.sin_port);
  return l;
}

int listen_on_loopback_port(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  // SO_REUSEADDR must be set before bind, which is when it counts.
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace pelk::testing
