#include "smb/protocol/messages/small_bodies.h"

#include "smb/protocol/writer.h"

namespace pelk::smb {

ProtoResult<void> FourByteResponse::write_to(Bytes& out) const {
  Writer w(out);
  w.u16(4);
  w.u16(0);
  return {};
}

ProtoResult<void> ErrorResponse::write_to(Bytes& out) const {
  Writer w(out);
  w.u16(structure_size);
  w.u8(error_context_count);
  w.u8(reserved);
  w.u32(byte_count);
  w.bytes(error_data);
  return {};
}

}  // namespace pelk::smb
