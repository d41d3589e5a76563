// The frame every request and reply travels in, the same in both directions: one kind byte (the
// operation number of a request, the status of a reply), the body's length as a big-endian u32,
// then the body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "daemon/service/serve/wire/wire_error.h"
#include "platform/result.h"

namespace pelk::wire {

// The longest body either side accepts: a longer announced length is refused before any body
// byte is read.
inline constexpr uint32_t kFrameCap = 0x10000000;
// How much a body being read grows at a time: the first step, then as much as has arrived, up to
// the largest step. Memory follows the bytes a peer actually sent (at most twice them, and the first
// step), so stalled peers that announce the cap hold one small step each.
inline constexpr size_t kFrameFirstStep = size_t{64} << 10;
inline constexpr size_t kFrameGrowth = size_t{1} << 20;

// Reply kinds; any other value is a refusal's own status byte.
inline constexpr uint8_t kSuccess = 0x80;
inline constexpr uint8_t kProgress = 0x81;
inline constexpr uint8_t kErrorText = 0xFF;

struct Frame {
  uint8_t kind = 0;
  std::vector<uint8_t> body;
};

// Reads exactly one frame from a connected stream. A length over kFrameCap fails with
// "frame too large" (InvalidData) after the 5 header bytes; an end of input anywhere in the
// frame, a clean disconnect between frames included, fails as UnexpectedEnd.
Result<Frame, WireError> read_frame(int fd);

// Writes the 5 header bytes and then the body, together in one gather write (and as many more as
// the socket takes the rest in), never raising SIGPIPE. A body over kFrameCap is not written: no
// peer would read it, and its length would not fit the field.
Result<void, WireError> write_frame(int fd, uint8_t kind, std::span<const uint8_t> body);

}  // namespace pelk::wire
