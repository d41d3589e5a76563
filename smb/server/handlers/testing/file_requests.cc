#include "smb/server/handlers/testing/file_requests.h"

#include <span>

#include "smb/protocol/header.h"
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

Bytes flush_body(const FileId& file) {
  Bytes b;
  Writer w(b);
  w.u16(24);
  w.u16(0);
  w.u32(0);
  file.write(w);
  return b;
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

Bytes read_body(const FileId& file, uint64_t offset, uint32_t length, uint32_t minimum_count) {
  Bytes b;
  Writer w(b);
  w.u16(49);
  w.u8(0x50);  // padding: where the client wants the data
  w.u8(0);
  w.u32(length);
  w.u64(offset);
  file.write(w);
  w.u32(minimum_count);
  w.u32(0);  // channel
  w.u32(0);  // remaining
  w.u16(0);
  w.u16(0);
  w.u8(0);  // the buffer's one byte
  return b;
}

Bytes write_body(const FileId& file, uint64_t offset, std::string_view data, uint32_t flags,
                 std::optional<uint32_t> length) {
  Bytes b;
  Writer w(b);
  w.u16(49);
  w.u16(kHeaderSize + 48);
  w.u32(length.value_or(static_cast<uint32_t>(data.size())));
  w.u64(offset);
  file.write(w);
  w.u32(0);  // channel
  w.u32(0);  // remaining
  w.u16(0);
  w.u16(0);
  w.u32(flags);
  b.insert(b.end(), data.begin(), data.end());
  if (data.empty()) b.push_back(0);
  return b;
}

}  // namespace pelk::smb::testing
