#include "smb/protocol/messages/tree_connect.h"

#include "smb/protocol/utf16.h"
#include "smb/protocol/writer.h"

namespace pelk::smb {

ProtoResult<TreeConnectRequest> TreeConnectRequest::parse(std::span<const uint8_t> body) {
  Reader r(body, "TreeConnectRequest");
  TreeConnectRequest q;
  PELK_ASSIGN(q.structure_size, r.u16("structure_size"));
  PELK_ASSIGN(q.flags, r.u16("flags"));
  PELK_ASSIGN(q.path_offset, r.u16("path_offset"));
  PELK_ASSIGN(q.path_length, r.u16("path_length"));
  PELK_ASSIGN(q.path, r.bounded("path", q.path_length));
  return q;
}

std::optional<std::string> TreeConnectRequest::path_str() const {
  if (path.size() % 2 != 0) return std::nullopt;
  return utf16le_to_string(path);
}

ProtoResult<void> TreeConnectResponse::write_to(Bytes& out) const {
  Writer w(out);
  w.u16(16);
  w.u8(share_type);
  w.u8(0);
  w.u32(share_flags);
  w.u32(capabilities);
  w.u32(maximal_access);
  return {};
}

}  // namespace pelk::smb
