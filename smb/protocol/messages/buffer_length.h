// The 16- or 32-bit length field of a buffer a response writer carries: a buffer longer than the
// field can say is refused (Codec, with the field's context) before anything is written.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "smb/protocol/proto_error.h"

namespace pelk::smb {

ProtoResult<uint16_t> buffer_length_u16(std::span<const uint8_t> buffer, std::string_view field,
                                        std::string_view structure);
ProtoResult<uint32_t> buffer_length_u32(std::span<const uint8_t> buffer, std::string_view field,
                                        std::string_view structure);

}  // namespace pelk::smb
