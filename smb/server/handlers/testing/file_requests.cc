#include "smb/server/handlers/testing/file_requests.h"

#include <span>

#include "smb/protocol/messages/create_context.h"
#include "smb/protocol/writer.h"

namespace pelk::smb::testing {

Bytes context_chain(std::string_view name, const Bytes& data) {
  CreateContext c{Bytes(name.begin(), name.end()), data};
  Bytes out;
  CreateContext::encode_chain(std::span<const CreateContext>(&c, 1), out);
  return out;
}

Bytes aapl_query(uint32_t command_code, uint64_t request_bitmap) {
  Bytes out;
  Writer w(out);
  w.u32(command_code);
  w.u32(0);
  w.u64(request_bitmap);
  w.u64(0x7);  // client capabilities
  return out;
}

Bytes close_body(const FileId& file, uint16_t flags) {
  Bytes out;
  Writer w(out);
  w.u16(24);
  w.u16(flags);
  w.u32(0);
  w.u64(file.persistent);
  w.u64(file.volatile_);
  return out;
}

Bytes lock_body(const FileId& file, const std::vector<LockElement>& locks) {
  Bytes out;
  Writer w(out);
  w.u16(48);
  w.u16(static_cast<uint16_t>(locks.size()));
  w.u32(0);  // LockSequence
  file.write(w);
  for (const LockElement& l : locks) {
    w.u64(l.offset);
    w.u64(l.length);
    w.u32(l.flags);
    w.u32(l.reserved);
  }
  return out;
}

}  // namespace pelk::smb::testing
