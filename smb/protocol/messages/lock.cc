/*
 * Parses a LOCK body in two stages: the fixed 24 bytes, then a view of exactly the declared number
 * of elements, read through a second Reader.
 */
#include "smb/protocol/messages/lock.h"

namespace pelk::smb {

namespace {
constexpr size_t kElementSize = 24;
}  // namespace

ProtoResult<LockRequest> LockRequest::parse(std::span<const uint8_t> body) {
  Reader r(body, "LockRequest");
  LockRequest q;
  PELK_ASSIGN(q.structure_size, r.u16("structure_size"));
  // Remembered because the reader is at 24 when the count is judged; seeking back makes the
  // refusal point at the count, at byte 2.
  const size_t count_at = r.position();
  PELK_ASSIGN(const uint16_t lock_count, r.u16("lock_count"));
  PELK_ASSIGN(q.lock_sequence, r.u32("lock_sequence"));
  PELK_ASSIGN(q.file_id, FileId::read(r, "file_id"));
  if (lock_count == 0) {
    r.seek(count_at);
    return Err(r.refuse("lock_count", "a LOCK request names at least one range"));
  }
  // Checked before anything is reserved, so a large count costs nothing when the bytes are absent.
  PELK_ASSIGN(auto elements, r.bounded_view("locks", uint64_t{lock_count} * kElementSize));
  // Each pass takes 8+8+4+4 = 24 bytes, so the loop ends exactly at the end of the view.
  Reader e(elements, "LockElement");
  q.locks.reserve(lock_count);
  for (uint16_t i = 0; i < lock_count; ++i) {
    LockElement l;
    PELK_ASSIGN(l.offset, e.u64("offset"));
    PELK_ASSIGN(l.length, e.u64("length"));
    PELK_ASSIGN(l.flags, e.u32("flags"));
    PELK_ASSIGN(l.reserved, e.u32("reserved"));
    q.locks.push_back(l);
  }
  return q;
}

}  // namespace pelk::smb
