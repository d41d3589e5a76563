#include "daemon/service/serve/wire/frame.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/gather.h"

namespace pelk::wire {

bool WireError::peer_left() const {
  return kind == UnexpectedEnd || (kind == System && (code == EPIPE || code == ECONNRESET));
}

namespace {

WireError system_error(const char* what, int code) {
  return WireError{WireError::System, code, std::string(what) + ": " + std::strerror(code)};
}

Result<void, WireError> read_exactly(int fd, uint8_t* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd, out + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return Err(system_error("read", errno));
    }
    if (r == 0) return Err(WireError{WireError::UnexpectedEnd, 0, "unexpected end of input"});
    got += static_cast<size_t>(r);
  }
  return {};
}

// Sends every byte of the pieces, as few system calls as the socket takes them in: the header and
// the body of a frame leave together.
Result<void, WireError> send_all(int fd, iovec* pieces, size_t count) {
  while (count > 0) {
    msghdr message{};
    message.msg_iov = pieces;
    message.msg_iovlen = count;
    ssize_t w = ::sendmsg(fd, &message, MSG_NOSIGNAL);
    if (w < 0) {
      if (errno == EINTR) continue;
      // A stream that is not a socket (a pipe in a test) takes a plain write.
      if (errno == ENOTSOCK) w = ::writev(fd, pieces, static_cast<int>(count));
      if (w < 0) {
        if (errno == EINTR) continue;
        return Err(system_error("write", errno));
      }
    }
    if (w == 0) return Err(WireError{WireError::WriteZero, 0, "failed to write whole buffer"});
    platform::skip_written(pieces, count, static_cast<size_t>(w));
  }
  return {};
}

}  // namespace

Result<Frame, WireError> read_frame(int fd) {
  uint8_t header[5];
  PELK_TRY(read_exactly(fd, header, sizeof header));
  uint32_t length = (uint32_t{header[1]} << 24) | (uint32_t{header[2]} << 16) |
                    (uint32_t{header[3]} << 8) | uint32_t{header[4]};
  if (length > kFrameCap) return Err(WireError{WireError::InvalidData, 0, "frame too large"});
  Frame frame;
  frame.kind = header[0];
  // The body grows with what arrives, a step at a time: a peer that announces the cap and sends
  // nothing holds one step of memory, not the whole announced length.
  size_t got = 0;
  while (got < length) {
    const size_t step = std::min<size_t>(length - got, std::clamp(got, kFrameFirstStep, kFrameGrowth));
    frame.body.resize(got + step);
    PELK_TRY(read_exactly(fd, frame.body.data() + got, step));
    got += step;
  }
  return frame;
}

Result<void, WireError> write_frame(int fd, uint8_t kind, std::span<const uint8_t> body) {
  if (body.size() > kFrameCap) {
    return Err(WireError{WireError::InvalidData, 0, "frame too large"});
  }
  const auto length = static_cast<uint32_t>(body.size());
  const uint8_t header[5] = {kind, static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                             static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
  iovec pieces[2] = {{const_cast<uint8_t*>(header), sizeof header},
                     {const_cast<uint8_t*>(body.data()), body.size()}};
  return send_all(fd, pieces, body.empty() ? 1 : 2);
}

}  // namespace pelk::wire
