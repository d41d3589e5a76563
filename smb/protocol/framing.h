// Direct-TCP framing: the byte 0x00, the payload length as 24 bits big-endian, then the payload.
// Thread-safe: no state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "smb/protocol/proto_error.h"
#include "smb/protocol/reader.h"

namespace pelk::smb {

// The largest payload one frame can carry (2^24 - 1 bytes).
inline constexpr size_t kMaxFramePayload = 0xFFFFFF;

// The 4 bytes that begin a frame of a payload of `length` bytes; refused as encode_frame refuses a
// payload too long for a frame.
ProtoResult<std::array<uint8_t, 4>> frame_header(size_t length);

// Appends one frame holding the payload. A payload of 2^24 bytes or more cannot be framed: it is
// refused with Malformed and `out` is left as it was, rather than sent with a wrapped length.
ProtoResult<void> encode_frame(std::span<const uint8_t> payload, Bytes& out);

}  // namespace pelk::smb
