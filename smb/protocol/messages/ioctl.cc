/*
 * Reads IOCTL requests and the head of a copy request, and appends the replies as fixed
 * little-endian layouts. The output of one of the smaller writers can serve as IoctlResponse's
 * output, which is then framed behind a 48-byte fixed part.
 */
#include "smb/protocol/messages/ioctl.h"

#include "smb/protocol/messages/buffer_length.h"
#include "smb/protocol/writer.h"

namespace pelk::smb {

ProtoResult<IoctlRequest> IoctlRequest::parse(std::span<const uint8_t> body) {
  Reader r(body, "IoctlRequest");
  IoctlRequest q;
  PELK_ASSIGN(q.structure_size, r.u16("structure_size"));
  PELK_ASSIGN(q.reserved, r.u16("reserved"));
  PELK_ASSIGN(q.ctl_code, r.u32("ctl_code"));
  PELK_ASSIGN(q.file_id, FileId::read(r, "file_id"));
  PELK_ASSIGN(q.input_offset, r.u32("input_offset"));
  PELK_ASSIGN(q.input_count, r.u32("input_count"));
  PELK_ASSIGN(q.max_input_response, r.u32("max_input_response"));
  PELK_ASSIGN(q.output_offset, r.u32("output_offset"));
  PELK_ASSIGN(q.output_count, r.u32("output_count"));
  PELK_ASSIGN(q.max_output_response, r.u32("max_output_response"));
  PELK_ASSIGN(q.flags, r.u32("flags"));
  PELK_ASSIGN(q.reserved2, r.u32("reserved2"));
  // The fixed part is 2+2+4+16 bytes and eight u32 fields, 56 in all, so the reader already stands
  // at the input.
  PELK_ASSIGN(q.input, r.bounded("input", q.input_count));
  return q;
}

ProtoResult<void> IoctlResponse::write_to(Bytes& out) const {
  // Taken first so that a failure appends nothing.
  PELK_ASSIGN(const uint32_t count, buffer_length_u32(output, "output", "IoctlResponse"));
  Writer w(out);
  w.u16(49);
  w.u16(0);
  w.u32(ctl_code);
  file_id.write(w);
  w.u32(0);
  w.u32(0);
  // 112 is the 64-byte header plus the 48 bytes written before the output; adding a field here
  // would make it wrong.
  w.u32(112);
  w.u32(count);
  w.u32(0);
  w.u32(0);
  w.bytes(output);
  return {};
}

ProtoResult<CopyChunkCopy> CopyChunkCopy::parse(std::span<const uint8_t> input) {
  Reader r(input, "CopyChunkCopy");
  CopyChunkCopy c;
  PELK_ASSIGN(c.source, FileId::read(r, "source_key"));
  // Both parts carry the name source_key, so a cut anywhere in the 24 bytes is reported under one
  // field.
  PELK_ASSIGN(c.key_tail, r.fixed<8>("source_key"));
  PELK_ASSIGN(c.chunk_count, r.u32("chunk_count"));
  PELK_ASSIGN(c.reserved, r.u32("reserved"));
  return c;
}

void CopyChunkResponse::write_to(Bytes& out) const {
  Writer w(out);
  w.u32(chunks_written);
  w.u32(chunk_bytes_written);
  w.u32(total_bytes_written);
}

void ResumeKeyResponse::write_to(Bytes& out) const {
  Writer w(out);
  key.write(w);
  // Pads the 16-byte id to the 24-byte key.
  w.zeros(8);
  w.u32(0);
  w.zeros(4);
}

void ValidateNegotiateInfoResponse::write_to(Bytes& out) const {
  Writer w(out);
  w.u32(capabilities);
  w.bytes(server_guid);
  w.u16(security_mode);
  w.u16(dialect);
}

}  // namespace pelk::smb
