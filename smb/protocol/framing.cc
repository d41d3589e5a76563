#include "smb/protocol/framing.h"

namespace pelk::smb {

ProtoResult<std::array<uint8_t, 4>> frame_header(size_t length) {
  if (length > kMaxFramePayload) {
    return Err(ProtoError::malformed("payload of " + std::to_string(length) + " bytes does not fit a Direct-TCP frame"));
  }
  const auto n = static_cast<uint32_t>(length);
  return std::array<uint8_t, 4>{0x00, static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                                static_cast<uint8_t>(n)};
}

ProtoResult<void> encode_frame(std::span<const uint8_t> payload, Bytes& out) {
  PELK_ASSIGN(const auto head, frame_header(payload.size()));
  out.reserve(out.size() + head.size() + payload.size());
  out.insert(out.end(), head.begin(), head.end());
  out.insert(out.end(), payload.begin(), payload.end());
  return {};
}

}  // namespace pelk::smb
