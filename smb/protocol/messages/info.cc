/*
 * Turns the four request bodies into structs and appends the response structs to an output buffer.
 * Each parse moves one Reader from front to back, so the order of the reads is the wire layout,
 * and swapping two of them shifts the fields that follow. A read that fails ends the parse with an
 * error naming its field and structure. The variable buffer comes last, bounded by a length read
 * earlier, and the writers append without clearing what the output already holds.
 */
#include "smb/protocol/messages/info.h"

#include "smb/protocol/messages/buffer_length.h"
#include "smb/protocol/writer.h"

namespace pelk::smb {

ProtoResult<QueryDirectoryRequest> QueryDirectoryRequest::parse(std::span<const uint8_t> body) {
  Reader r(body, "QueryDirectoryRequest");
  QueryDirectoryRequest q;
  PELK_ASSIGN(q.structure_size, r.u16("structure_size"));
  PELK_ASSIGN(q.file_information_class, r.u8("file_information_class"));
  PELK_ASSIGN(q.flags, r.u8("flags"));
  PELK_ASSIGN(q.file_index, r.u32("file_index"));
  PELK_ASSIGN(q.file_id, FileId::read(r, "file_id"));
  PELK_ASSIGN(q.file_name_offset, r.u16("file_name_offset"));
  PELK_ASSIGN(q.file_name_length, r.u16("file_name_length"));
  PELK_ASSIGN(q.output_buffer_length, r.u32("output_buffer_length"));
  // The reads above take 2+1+1+4+16+2+2+4 = 32 bytes, which is what puts the pattern at 32. A
  // declared length of 4 with 2 bytes left is an error, not a shortened pattern.
  PELK_ASSIGN(q.file_name, r.bounded("file_name", q.file_name_length));
  return q;
}

ProtoResult<void> OutputBufferResponse::write_to(Bytes& out) const {
  // The length is obtained before anything is appended, so an error here leaves out as it was.
  PELK_ASSIGN(const uint32_t length, buffer_length_u32(buffer, "output_buffer", "OutputBufferResponse"));
  // The 8 covers the two u16 fields and the u32 length; out.size() is added because reserve takes
  // a total and out may already hold earlier bytes.
  out.reserve(out.size() + 8 + buffer.size());
  Writer w(out);
  w.u16(structure_size);
  w.u16(output_buffer_offset);
  w.u32(length);
  w.bytes(buffer);
  return {};
}

ProtoResult<ChangeNotifyRequest> ChangeNotifyRequest::parse(std::span<const uint8_t> body) {
  Reader r(body, "ChangeNotifyRequest");
  ChangeNotifyRequest q;
  PELK_ASSIGN(q.structure_size, r.u16("structure_size"));
  PELK_ASSIGN(q.flags, r.u16("flags"));
  PELK_ASSIGN(q.output_buffer_length, r.u32("output_buffer_length"));
  PELK_ASSIGN(q.file_id, FileId::read(r, "file_id"));
  PELK_ASSIGN(q.completion_filter, r.u32("completion_filter"));
  PELK_ASSIGN(q.reserved, r.u32("reserved"));
  return q;
}

std::optional<InfoType> info_type_of(uint8_t code) {
  // The range is tested before the cast, so 0 and 5 give nullopt rather than an InfoType with no
  // enumerator.
  if (code >= 1 && code <= 4) return static_cast<InfoType>(code);
  return std::nullopt;
}

std::string_view info_type_name(InfoType t) {
  switch (t) {
    case InfoType::File: return "File";
    case InfoType::FileSystem: return "FileSystem";
    case InfoType::Security: return "Security";
    case InfoType::Quota: return "Quota";
  }
  // Reached when t holds a value outside the four enumerators, which a cast can produce.
  return "Unknown";
}

ProtoResult<QueryInfoRequest> QueryInfoRequest::parse(std::span<const uint8_t> body) {
  Reader r(body, "QueryInfoRequest");
  QueryInfoRequest q;
  PELK_ASSIGN(q.structure_size, r.u16("structure_size"));
  PELK_ASSIGN(q.info_type, r.u8("info_type"));
  PELK_ASSIGN(q.file_information_class, r.u8("file_information_class"));
  PELK_ASSIGN(q.output_buffer_length, r.u32("output_buffer_length"));
  PELK_ASSIGN(q.input_buffer_offset, r.u16("input_buffer_offset"));
  PELK_ASSIGN(q.reserved, r.u16("reserved"));
  PELK_ASSIGN(q.input_buffer_length, r.u32("input_buffer_length"));
  PELK_ASSIGN(q.additional_information, r.u32("additional_information"));
  PELK_ASSIGN(q.flags, r.u32("flags"));
  PELK_ASSIGN(q.file_id, FileId::read(r, "file_id"));
  // The length was read at offset 12, with 24 bytes of other fields between it and the buffer, so
  // it waits in q until the reader reaches 40.
  PELK_ASSIGN(q.input_buffer, r.bounded("input_buffer", q.input_buffer_length));
  return q;
}

ProtoResult<SetInfoRequest> SetInfoRequest::parse(std::span<const uint8_t> body) {
  Reader r(body, "SetInfoRequest");
  SetInfoRequest q;
  PELK_ASSIGN(q.structure_size, r.u16("structure_size"));
  PELK_ASSIGN(q.info_type, r.u8("info_type"));
  PELK_ASSIGN(q.file_information_class, r.u8("file_information_class"));
  // Here the length comes before the offset, the reverse of QueryInfoRequest, so the two parsers'
  // reads can't be copied from one to the other.
  PELK_ASSIGN(q.buffer_length, r.u32("buffer_length"));
  PELK_ASSIGN(q.buffer_offset, r.u16("buffer_offset"));
  PELK_ASSIGN(q.reserved, r.u16("reserved"));
  PELK_ASSIGN(q.additional_information, r.u32("additional_information"));
  PELK_ASSIGN(q.file_id, FileId::read(r, "file_id"));
  PELK_ASSIGN(q.buffer, r.bounded("buffer", q.buffer_length));
  return q;
}

ProtoResult<void> SetInfoResponse::write_to(Bytes& out) const {
  Writer(out).u16(2);
  return {};
}

}  // namespace pelk::smb
