/*
 * Reads remote_ahead back into Change values, undoing column by column what defer stored.
 */
#include "daemon/core/publication/adopt/deferred.h"

namespace pelk::adopt {

index::IndexResult<std::vector<Deferred>> deferred(sql::Conn& conn) {
  PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT public_id, version, kind, manifest_key, seq, first_seq, device, "
                                        "reason, parent FROM remote_ahead ORDER BY seq"));
  std::vector<Deferred> out;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    Deferred d;
    d.change.public_id = s.text(0);
    // defer cast the unsigned numbers to int64_t to bind them; casting back restores the same
    // value over the full 64-bit range.
    d.change.version = static_cast<uint64_t>(s.int64(1));
    d.change.tombstone = s.text(2) == "tombstone";
    d.change.manifest_key = s.opt_text(3);
    d.change.seq = static_cast<uint64_t>(s.int64(4));
    if (auto first = s.opt_int64(5)) d.change.first_seq = static_cast<uint64_t>(*first);
    // A NULL device or reason becomes an empty string, while a NULL first_seq or parent stays
    // absent.
    d.change.device = s.opt_text(6).value_or("");
    d.reason = s.opt_text(7).value_or("");
    d.parent = s.opt_text(8);
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace pelk::adopt
