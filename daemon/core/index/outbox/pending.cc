/*
 * Reads a file's row of publication_pending into a PublishRequest with one lookup by public id,
 * splitting the packs column back into names and ranges through packs_of.
 */
#include "daemon/core/index/outbox/pending.h"

#include "daemon/core/index/outbox/packs_text.h"

namespace pelk::outbox {

index::IndexResult<std::optional<PublishRequest>> pending(sql::Conn& conn, std::string_view public_id) {
  PELK_ASSIGN(sql::Stmt s, conn.cached("SELECT op_id, expected, kind, incarnation, manifest, packs "
                                       "FROM publication_pending WHERE public_id = ?1"));
  s.bind(1, public_id);
  PELK_ASSIGN(bool row, s.step());
  if (!row) return std::optional<PublishRequest>{};
  PublishRequest r;
  r.public_id = std::string(public_id);
  r.op_id = s.text(0);
  // SQLite integers are signed 64-bit. The cast keeps the bits, so a stored -1 reads as
  // 18446744073709551615.
  r.expected = static_cast<uint64_t>(s.int64(1));
  r.kind = s.text(2) == "tombstone" ? Kind::Tombstone : Kind::Live;
  r.incarnation = static_cast<uint64_t>(s.int64(3));
  r.manifest = s.blob(4);
  PackList packs = packs_of(s.text(5));
  r.packs = std::move(packs.packs);
  r.ranges = std::move(packs.ranges);
  return std::optional<PublishRequest>{std::move(r)};
}

}  // namespace pelk::outbox
