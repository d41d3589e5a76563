// read_one_frame: cuts one Direct-TCP frame from a connection's socket. The declared length is
// checked against a limit before the body is read, so a peer cannot make the server hold memory
// for a frame it is not allowed to send. Thread-safe: one reader per socket at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include "platform/io_error.h"
#include "smb/protocol/reader.h"

namespace pelk::smb {

// The largest frame a connection without a session may send: enough for any NEGOTIATE or
// SESSION_SETUP, far below what would let a stranger pin memory.
inline constexpr size_t kMaxFrameBeforeSession = 68 * 1024;
// Room above max_write for the headers of a WRITE once a session exists.
inline constexpr size_t kFrameHeadroom = 64 * 1024;

struct FrameReadResult {
  struct Frame {
    Bytes bytes;
  };
  // The peer closed the connection between frames.
  struct Closed {};
  // The declared length is over the limit; the body was not read.
  struct Oversized {
    size_t length = 0;
    size_t limit = 0;
  };
  std::variant<Frame, Closed, Oversized, IoError> what;
};

// The text of a frame whose first byte is not 0x00.
inline constexpr const char* kBadTypeByteText = "NetBIOS session-message type byte must be 0x00 for Direct-TCP";

// Reads exactly four bytes, then exactly the declared length. The end of the stream before the
// first of the four is a clean end; inside a frame it is an error, since a frame was cut short.
asio::awaitable<FrameReadResult> read_one_frame(asio::ip::tcp::socket& socket, size_t limit);

}  // namespace pelk::smb
