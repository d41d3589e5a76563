/*
 * Builds the bytes of SMB2 requests in memory for tests. A body comes from create_body or
 * body_with_file, request puts a header in front, compound chains whole requests, and framed adds
 * the transport length last. Offsets written into a message count from its header, so bodies are
 * laid out as if 64 bytes came before them.
 */
#include "smb/server/testing/request_frames.h"

#include <cassert>

#include "smb/protocol/framing.h"
#include "smb/protocol/utf16.h"
#include "smb/protocol/writer.h"

namespace pelk::smb::testing {
namespace {

// Where the FileId starts within the body, counted after the header. The furthest, 24, plus the 16
// bytes of a FileId ends at 40, inside the 48 that body_with_file allots.
size_t file_offset(Command c) {
  switch (c) {
    case Command::Read:
    case Command::Write:
    case Command::SetInfo:
      return 16;
    case Command::QueryInfo:
      return 24;
    default:
      return 8;
  }
}

}  // namespace

Bytes request(Command command, RequestIds ids, Bytes body) {
  Smb2Header h;
  h.command = command;
  h.message_id = ids.message_id;
  h.session_id = ids.session_id;
  h.form = SyncForm{0, ids.tree_id};
  Bytes out;
  auto wrote = h.write(out);
  assert(wrote.ok());
  (void)wrote;
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes body_with_file(Command command, FileId file) {
  Bytes body(48, 0);
  Bytes id;
  Writer w(id);
  file.write(w);
  std::copy(id.begin(), id.end(), body.begin() + static_cast<long>(file_offset(command)));
  return body;
}

Bytes create_body(const CreateFields& f) {
  const Bytes name = f.raw_name ? *f.raw_name : utf16le(f.name);
  Bytes out;
  Writer w(out);
  w.u16(57);
  w.u8(0);   // security flags
  w.u8(0);   // requested oplock
  w.u32(2);  // impersonation
  w.u64(0);  // create flags
  w.u64(0);  // reserved
  w.u32(f.desired_access);
  w.u32(0);  // attributes
  w.u32(7);  // share access
  w.u32(f.disposition);
  w.u32(f.options);
  // The name follows 56 bytes of fixed fields, so its offset from the header is 64 + 56 = 120.
  w.u16(static_cast<uint16_t>(kHeaderSize + 56));
  w.u16(static_cast<uint16_t>(name.size()));
  // Context offset and length stay zero unless there are contexts; their place is known only after
  // the name is written.
  const size_t contexts_field = out.size();
  w.u32(0);
  w.u32(0);
  w.bytes(name);
  if (name.empty()) w.u8(0);  // the one buffer byte a body of 57 bytes holds
  if (!f.contexts.empty()) {
    // The header is a multiple of 8, so aligning the body aligns the message. A 6-byte name ends
    // at 62, is padded to 64, and the contexts' offset becomes 128.
    w.pad_to(8, 0);
    w.patch_u32(contexts_field, static_cast<uint32_t>(kHeaderSize + out.size()));
    w.patch_u32(contexts_field + 4, static_cast<uint32_t>(f.contexts.size()));
    w.bytes(f.contexts);
  }
  return out;
}

Bytes create_body(uint32_t desired_access, uint32_t disposition, uint32_t create_options) {
  return create_body(CreateFields{.desired_access = desired_access, .disposition = disposition, .options = create_options});
}

Bytes on_file(Command command, FileId file, uint64_t message_id) {
  return request(command, RequestIds{1, 1, message_id}, body_with_file(command, file));
}

Bytes compound(std::vector<Bytes> requests) {
  Bytes out;
  for (size_t i = 0; i < requests.size(); ++i) {
    Bytes r = std::move(requests[i]);
    if (i + 1 < requests.size()) {
      while (r.size() % 8 != 0) r.push_back(0);
      const auto next = static_cast<uint32_t>(r.size());
      // NextCommand sits at byte 20 of the header, little-endian. A request of 113 bytes is padded
      // to 120 and gets 78 00 00 00. The last one is left unpadded with its field untouched, which
      // ends the chain.
      for (int b = 0; b < 4; ++b) r[20 + b] = static_cast<uint8_t>(next >> (8 * b));
    }
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

Bytes framed(const Bytes& payload) {
  Bytes out;
  auto r = encode_frame(payload, out);
  assert(r.ok());
  (void)r;
  return out;
}

}  // namespace pelk::smb::testing
