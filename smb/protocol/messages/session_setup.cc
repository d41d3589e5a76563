#include "smb/protocol/messages/session_setup.h"

#include "smb/protocol/messages/buffer_length.h"
#include "smb/protocol/writer.h"

namespace pelk::smb {

ProtoResult<SessionSetupRequest> SessionSetupRequest::parse(std::span<const uint8_t> body) {
  Reader r(body, "SessionSetupRequest");
  SessionSetupRequest q;
  PELK_ASSIGN(q.structure_size, r.u16("structure_size"));
  PELK_ASSIGN(q.flags, r.u8("flags"));
  PELK_ASSIGN(q.security_mode, r.u8("security_mode"));
  PELK_ASSIGN(q.capabilities, r.u32("capabilities"));
  PELK_ASSIGN(q.channel, r.u32("channel"));
  PELK_ASSIGN(q.security_buffer_offset, r.u16("security_buffer_offset"));
  PELK_ASSIGN(q.security_buffer_length, r.u16("security_buffer_length"));
  PELK_ASSIGN(q.previous_session_id, r.u64("previous_session_id"));
  PELK_ASSIGN(q.security_buffer, r.bounded("security_buffer", q.security_buffer_length));
  return q;
}

ProtoResult<void> SessionSetupResponse::write_to(Bytes& out) const {
  PELK_ASSIGN(const uint16_t length, buffer_length_u16(security_buffer, "security_buffer", "SessionSetupResponse"));
  Writer w(out);
  w.u16(9);
  w.u16(session_flags);
  w.u16(72);
  w.u16(length);
  w.bytes(security_buffer);
  return {};
}

}  // namespace pelk::smb
