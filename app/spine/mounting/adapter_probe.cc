#include "app/spine/mounting/adapter_probe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

namespace pelk::mounting {

namespace {

std::array<uint8_t, 106> negotiate() {
  std::array<uint8_t, 106> m{};
  // The session header: a zero byte, then the length 102 in three bytes.
  m[3] = 102;
  uint8_t* h = m.data() + 4;
  h[0] = 0xFE, h[1] = 'S', h[2] = 'M', h[3] = 'B';
  h[4] = 64;   // structure size
  h[14] = 1;   // credits requested
  uint8_t* body = h + 64;
  body[0] = 36;  // structure size
  body[2] = 1;   // dialect count
  body[4] = 1;   // security mode: signing enabled
  body[36] = 0x02, body[37] = 0x02;  // dialect 0x0202
  return m;
}

// A stream socket with both time-outs at timeout_ms; -1 when none can be made.
int boundedSocket(int timeout_ms) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  timeval limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  return fd;
}

sockaddr_in addressOf(const std::string& host, int port, bool& ok) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  ok = ::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) == 1;
  return addr;
}

}  // namespace

Listening listeningAfterConnect(int error) {
  switch (error) {
    case 0: return Listening::yes;
    case ECONNREFUSED:
    case ENETUNREACH:
    case EHOSTUNREACH:
    case EADDRNOTAVAIL: return Listening::no;
    default: return Listening::unsure;  // EINPROGRESS once the send time-out ends the connect, and the rest
  }
}

Listening adapterListening(const std::string& host, int port, int timeout_ms) {
  int fd = boundedSocket(timeout_ms);
  if (fd < 0) return Listening::yes;
  bool ok = false;
  sockaddr_in addr = addressOf(host, port, ok);
  Listening answer = Listening::no;
  if (ok) {
    int rc;
    do {
      rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    } while (rc != 0 && errno == EINTR);
    answer = listeningAfterConnect(rc == 0 ? 0 : errno);
  }
  ::close(fd);
  return answer;
}

bool adapterAnswersSmb(const std::string& host, int port, int timeout_ms) {
  int fd = boundedSocket(timeout_ms);
  if (fd < 0) return true;
  bool ok = false;
  sockaddr_in addr = addressOf(host, port, ok);
  bool answered = false;
  if (ok && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    const auto message = negotiate();
    if (::send(fd, message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size())) {
      uint8_t reply[4];
      answered = ::recv(fd, reply, sizeof reply, 0) > 0;
    }
  }
  ::close(fd);
  return answered;
}

}  // namespace pelk::mounting
