/*
 * Turns a CREATE body into a request that holds its name and context chain, and writes the
 * response with its chain appended. Parsing checks lengths and placement but leaves the chain as
 * raw bytes for CreateContext::parse_chain. Writing has CreateContext::encode_chain build the
 * chain first, because its size goes into the fixed part.
 */
#include "smb/protocol/messages/create.h"

#include "smb/protocol/writer.h"

namespace pelk::smb {

ProtoResult<CreateRequest> CreateRequest::parse(std::span<const uint8_t> body) {
  Reader r(body, "CreateRequest");
  CreateRequest q;
  PELK_ASSIGN(q.structure_size, r.u16("structure_size"));
  PELK_ASSIGN(q.security_flags, r.u8("security_flags"));
  PELK_ASSIGN(q.requested_oplock_level, r.u8("requested_oplock_level"));
  PELK_ASSIGN(q.impersonation_level, r.u32("impersonation_level"));
  PELK_ASSIGN(q.smb_create_flags, r.u64("smb_create_flags"));
  PELK_ASSIGN(q.reserved, r.u64("reserved"));
  PELK_ASSIGN(q.desired_access, r.u32("desired_access"));
  PELK_ASSIGN(q.file_attributes, r.u32("file_attributes"));
  PELK_ASSIGN(q.share_access, r.u32("share_access"));
  PELK_ASSIGN(q.create_disposition, r.u32("create_disposition"));
  PELK_ASSIGN(q.create_options, r.u32("create_options"));
  PELK_ASSIGN(q.name_offset, r.u16("name_offset"));
  PELK_ASSIGN(q.name_length, r.u16("name_length"));
  PELK_ASSIGN(q.create_contexts_offset, r.u32("create_contexts_offset"));
  PELK_ASSIGN(q.create_contexts_length, r.u32("create_contexts_length"));
  PELK_ASSIGN(q.name, r.bounded("name", q.name_length));
  // The declared chain must be there after the name; the bytes kept are the ones its offset names.
  PELK_TRY(r.bounded_view("create_contexts", q.create_contexts_length));
  if (q.create_contexts_length != 0) {
    // The offset counts from the start of the 64-byte header, while body starts after it: 0x88
    // becomes body offset 72. Smaller values are refused first, as the unsigned subtraction would
    // wrap.
    if (q.create_contexts_offset < 64) return Err(ProtoError::malformed("create contexts offset before body"));
    const uint64_t start = q.create_contexts_offset - 64;
    // The sum is taken in 64 bits, so two large 32-bit values cannot wrap past the check.
    if (start + q.create_contexts_length > body.size()) {
      return Err(ProtoError::malformed("create contexts out of range"));
    }
    const auto kept = body.subspan(static_cast<size_t>(start), q.create_contexts_length);
    q.create_contexts.assign(kept.begin(), kept.end());
  }
  return q;
}

ProtoResult<void> CreateResponse::write_to(Bytes& out) const {
  Bytes chain;
  CreateContext::encode_chain(contexts, chain);
  Writer w(out);
  // 89 is one more than the 88 fixed bytes written here.
  w.u16(89);
  w.u8(oplock_level);
  w.u8(flags);
  w.u32(create_action);
  w.u64(creation_time);
  w.u64(last_access_time);
  w.u64(last_write_time);
  w.u64(change_time);
  w.u64(allocation_size);
  w.u64(end_of_file);
  w.u32(file_attributes);
  w.u32(0);
  file_id.write(w);
  // 64 header bytes plus 88 fixed ones make 152; without a chain both offset and length are 0.
  w.u32(chain.empty() ? 0 : 152);
  w.u32(static_cast<uint32_t>(chain.size()));
  w.bytes(chain);
  return {};
}

}  // namespace pelk::smb
