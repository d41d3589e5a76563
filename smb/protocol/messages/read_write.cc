#include "smb/protocol/messages/read_write.h"

#include <algorithm>

#include "smb/protocol/messages/buffer_length.h"
#include "smb/protocol/writer.h"

namespace pelk::smb {

ProtoResult<ReadRequest> ReadRequest::parse(std::span<const uint8_t> body) {
  Reader r(body, "ReadRequest");
  ReadRequest q;
  PELK_ASSIGN(q.structure_size, r.u16("structure_size"));
  PELK_ASSIGN(q.padding, r.u8("padding"));
  PELK_ASSIGN(q.flags, r.u8("flags"));
  PELK_ASSIGN(q.length, r.u32("length"));
  PELK_ASSIGN(q.offset, r.u64("offset"));
  PELK_ASSIGN(q.file_id, FileId::read(r, "file_id"));
  PELK_ASSIGN(q.minimum_count, r.u32("minimum_count"));
  PELK_ASSIGN(q.channel, r.u32("channel"));
  PELK_ASSIGN(q.remaining_bytes, r.u32("remaining_bytes"));
  PELK_ASSIGN(q.read_channel_info_offset, r.u16("read_channel_info_offset"));
  PELK_ASSIGN(q.read_channel_info_length, r.u16("read_channel_info_length"));
  PELK_ASSIGN(q.buffer, r.bounded("buffer", std::max<uint16_t>(1, q.read_channel_info_length)));
  return q;
}

ProtoResult<void> ReadResponse::write_fixed_to(Bytes& out) const {
  PELK_ASSIGN(const uint32_t length, buffer_length_u32(data, "data", "ReadResponse"));
  Writer w(out);
  w.u16(17);
  w.u8(80);
  w.u8(0);
  w.u32(length);
  w.u32(0);
  w.u32(0);
  return {};
}

ProtoResult<void> ReadResponse::write_to(Bytes& out) const {
  out.reserve(out.size() + 16 + data.size());
  PELK_TRY(write_fixed_to(out));
  Writer w(out);
  w.bytes(data);
  return {};
}

ProtoResult<WriteRequest> WriteRequest::parse(std::span<const uint8_t> body) {
  Reader r(body, "WriteRequest");
  WriteRequest q;
  PELK_ASSIGN(q.structure_size, r.u16("structure_size"));
  PELK_ASSIGN(q.data_offset, r.u16("data_offset"));
  PELK_ASSIGN(q.length, r.u32("length"));
  PELK_ASSIGN(q.offset, r.u64("offset"));
  PELK_ASSIGN(q.file_id, FileId::read(r, "file_id"));
  PELK_ASSIGN(q.channel, r.u32("channel"));
  PELK_ASSIGN(q.remaining_bytes, r.u32("remaining_bytes"));
  PELK_ASSIGN(q.write_channel_info_offset, r.u16("write_channel_info_offset"));
  PELK_ASSIGN(q.write_channel_info_length, r.u16("write_channel_info_length"));
  PELK_ASSIGN(q.flags, r.u32("flags"));
  // A WRITE of no bytes may end at its fixed part: clients send it so, to probe the offsets a write
  // may name, and it must not be refused as malformed.
  PELK_ASSIGN(q.data, r.bounded_view("data", q.length));
  return q;
}

ProtoResult<void> WriteResponse::write_to(Bytes& out) const {
  Writer w(out);
  w.u16(17);
  w.u16(0);
  w.u32(count);
  w.u32(0);
  w.u16(0);
  w.u16(0);
  return {};
}

}  // namespace pelk::smb
