/*
 * Carries out one exchange with the daemon and turns each way it can fail into a DaemonError.
 * request() sets the time limits before it connects, writes the frame, then reads a five-byte
 * header and the body that header announces. Failures up to the end of the write are notConnected;
 * later ones are shortRead, replyTooLarge or the error of the status byte. supports() is built on
 * the virtual request(), so it works for any implementation of it.
 */
#include "app/spine/daemon/daemon_client.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "daemon/service/serve/listener/socket_address.h"
#include "daemon/service/serve/wire/frame.h"

namespace pelk::app {
namespace {

// Closes the descriptor on every path out of a request.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

timeval limitOf(double seconds) {
  if (!(seconds > 0)) return timeval{0, 0};  // 0 would mean no limit; callers always give one
  const double whole = std::floor(seconds);
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(whole);
  tv.tv_usec = static_cast<suseconds_t>((seconds - whole) * 1'000'000);
  // A positive limit under a microsecond truncates to 0, which the socket options take as no
  // limit, so it is raised to the smallest one. 0.25 gives 0 s and 250000 us.
  if (tv.tv_sec == 0 && tv.tv_usec == 0) tv.tv_usec = 1;
  return tv;
}

// Reads exactly n bytes; false on end of stream, a failed read or the receive limit.
bool readExact(int fd, uint8_t* into, size_t n) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::recv(fd, into + got, n - got, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

}  // namespace

Result<Bytes, DaemonError> DaemonClient::request(DaemonOp op, BodyView payload) const {
  const DaemonError notConnected{DaemonError::notConnected};
  const int raw = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (raw < 0) return Err(notConnected);
  Socket sock(raw);
  const timeval limit = limitOf(seconds_);
  ::setsockopt(sock.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(sock.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  {
    // The folder handle of a long path lives only until the connect has resolved it.
    auto address = listener::UnixAddress::of(socketPath_);
    if (!address) return Err(notConnected);
    const sockaddr_un addr = address->sockaddr();
    int rc;
    do {
      rc = ::connect(sock.get(), reinterpret_cast<const sockaddr*>(&addr), address->length());
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return Err(notConnected);
  }
  if (!wire::write_frame(sock.get(), opcode(op), payload)) return Err(notConnected);

  uint8_t header[5];
  if (!readExact(sock.get(), header, sizeof header)) return Err(DaemonError{DaemonError::shortRead});
  const uint32_t length = (uint32_t{header[1]} << 24) | (uint32_t{header[2]} << 16) |
                          (uint32_t{header[3]} << 8) | uint32_t{header[4]};
  // Checked before the body is allocated, so a header cannot make the client reserve up to 4 GiB.
  if (length > kReplyCap) return Err(DaemonError{DaemonError::replyTooLarge, {}, false, length});
  Bytes body(length);
  if (length > 0 && !readExact(sock.get(), body.data(), length)) return Err(DaemonError{DaemonError::shortRead});
  // The status is judged only once the body is complete: a refusal whose text is cut off is
  // shortRead, not its own error.
  if (header[0] == wire::kSuccess) return body;
  return Err(errorOfStatus(header[0], repairedText(body)));
}

bool DaemonRequesting::supports(uint64_t mask) const {
  auto reply = request(DaemonOp::capabilities, {});
  if (!reply || reply->size() < 8) return false;
  // Leaves the requested bits the daemon lacks: mask 0x50 against a word of 0x40 leaves 0x10, so
  // the answer is false.
  return (mask & ~readWireU64(*reply, 0)) == 0;
}

}  // namespace pelk::app
