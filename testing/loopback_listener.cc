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
  if (::bind(fd, reinterpret_cast<sockaddr*>(&l.address), sizeof l.address) != 0 || ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&l.address), &len) != 0) {
    ::close(fd);
    return l;
  }
  l.fd = fd;
  l.port = ntohs(l.address.sin_port);
  return l;
}

}  // namespace pelk::testing
