// Direct-TCP framing: the byte 0x00, the payload length as 24 bits big-endian, then the payload.
// Thread-safe: no state.
#pragma once

#include <cstdint>
#include <span>

#include "smb/protocol/proto_error.h"
#include "smb/protocol/reader.h"

namespace pelk::smb {

// The largest payload one frame can carry (2^24 - 1 bytes).
inline constexpr size_t kMaxFramePayload = 0xFFFFFF;

// Appends one frame holding the payload. A payload of 2^24 bytes or more cannot be framed: it is
// refused with Malformed and `out` is left as it was, rather than sent with a wrapped length.
ProtoResult<void> encode_frame(std::span<const uint8_t> payload, Bytes& out);

}  // namespace pelk::smb
