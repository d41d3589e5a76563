#include "smb/protocol/messages/buffer_length.h"

namespace pelk::smb {
namespace {

ProtoError too_long(size_t size, const char* width, std::string_view field, std::string_view structure) {
  return CodecError::assertion(0, std::string("buffer of ") + std::to_string(size) + " bytes exceeds its " + width +
                                      " length")
      .within(field, structure);
}

}  // namespace

ProtoResult<uint16_t> buffer_length_u16(std::span<const uint8_t> buffer, std::string_view field,
                                        std::string_view structure) {
  if (buffer.size() > 0xFFFF) return Err(too_long(buffer.size(), "16-bit", field, structure));
  return static_cast<uint16_t>(buffer.size());
}

ProtoResult<uint32_t> buffer_length_u32(std::span<const uint8_t> buffer, std::string_view field,
                                        std::string_view structure) {
  if (buffer.size() > 0xFFFFFFFFu) return Err(too_long(buffer.size(), "32-bit", field, structure));
  return static_cast<uint32_t>(buffer.size());
}

}  // namespace pelk::smb
