// SESSION_SETUP: the request (its token taken right after the fixed part, whatever the offset
// field says) and the response. Thread-safe: no state.
#pragma once

#include <cstdint>
#include <span>

#include "smb/protocol/proto_error.h"
#include "smb/protocol/reader.h"

namespace pelk::smb {

struct SessionSetupRequest {
  uint16_t structure_size = 0;
  uint8_t flags = 0;
  uint8_t security_mode = 0;
  uint32_t capabilities = 0;
  uint32_t channel = 0;
  uint16_t security_buffer_offset = 0;  // kept, not used
  uint16_t security_buffer_length = 0;
  uint64_t previous_session_id = 0;
  Bytes security_buffer;  // from body offset 24 (header offset 88)

  static ProtoResult<SessionSetupRequest> parse(std::span<const uint8_t> body);
};

struct SessionSetupResponse {
  uint16_t session_flags = 0;
  Bytes security_buffer;

  // StructureSize 9, the flags, SecurityBufferOffset 72, the token's length and the token. A token
  // over 65,535 bytes is refused (Codec) and nothing is added.
  ProtoResult<void> write_to(Bytes& out) const;
};

}  // namespace pelk::smb
