#include "smb/protocol/framing.h"

namespace pelk::smb {

ProtoResult<void> encode_frame(std::span<const uint8_t> payload, Bytes& out) {
  if (payload.size() > kMaxFramePayload) {
    return Err(ProtoError::malformed("payload of " + std::to_string(payload.size()) +
                                     " bytes does not fit a Direct-TCP frame"));
  }
  const auto n = static_cast<uint32_t>(payload.size());
  out.reserve(out.size() + 4 + payload.size());
  out.push_back(0x00);
  out.push_back(static_cast<uint8_t>(n >> 16));
  out.push_back(static_cast<uint8_t>(n >> 8));
  out.push_back(static_cast<uint8_t>(n));
  out.insert(out.end(), payload.begin(), payload.end());
  return {};
}

}  // namespace pelk::smb
