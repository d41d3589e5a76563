/*
 * Decodes CLOSE and FLUSH bodies by reading fields in wire order, so the first read that runs
 * short ends the parse with an error, and encodes the CLOSE answer. Structure sizes and reserved
 * values are kept without being checked.
 */
#include "smb/protocol/messages/close.h"

namespace pelk::smb {

ProtoResult<CloseRequest> CloseRequest::parse(std::span<const uint8_t> body) {
  Reader r(body, "CloseRequest");
  CloseRequest q;
  PELK_ASSIGN(q.structure_size, r.u16("structure_size"));
  PELK_ASSIGN(q.flags, r.u16("flags"));
  PELK_ASSIGN(q.reserved, r.u32("reserved"));
  PELK_ASSIGN(q.file_id, FileId::read(r, "file_id"));
  return q;
}

ProtoResult<void> CloseResponse::write_to(Bytes& out) const {
  Writer w(out);
  // The size written is the true one: 2 + 2 + 4 + 6 * 8 + 4 = 60.
  w.u16(60);
  w.u16(flags);
  w.u32(0);
  w.u64(creation_time);
  w.u64(last_access_time);
  w.u64(last_write_time);
  w.u64(change_time);
  w.u64(allocation_size);
  w.u64(end_of_file);
  w.u32(file_attributes);
  return {};
}

ProtoResult<FlushRequest> FlushRequest::parse(std::span<const uint8_t> body) {
  Reader r(body, "FlushRequest");
  FlushRequest q;
  PELK_ASSIGN(q.structure_size, r.u16("structure_size"));
  PELK_ASSIGN(q.reserved1, r.u16("reserved1"));
  PELK_ASSIGN(q.reserved2, r.u32("reserved2"));
  // Read as two plain integers, so a short body names one of them without the nested FileId
  // context that CLOSE adds.
  PELK_ASSIGN(q.file_id_persistent, r.u64("file_id_persistent"));
  PELK_ASSIGN(q.file_id_volatile, r.u64("file_id_volatile"));
  return q;
}

}  // namespace pelk::smb
