/*
 * Rebases this Mac's newer state onto the older version a restored authority holds. The
 * publication row takes the authority's numbers first, then the lost and pending entries for the
 * key go, and last the file or its deletion is marked for sending.
 */
#include "daemon/core/publication/adopt/keep_lost.h"

#include <string>

#include "daemon/core/publication/adopt/as_remote.h"
#include "daemon/core/publication/adopt/lookups.h"
#include "platform/log.h"

namespace pelk::adopt {

index::IndexResult<void> keep_lost(sql::Conn& conn, const Change& change) {
  std::optional<int64_t> first;
  // Stays empty when the change carries no first seq; COALESCE then keeps the recorded one, and
  // with it the file's claim to its name.
  if (change.first_seq) first = static_cast<int64_t>(*change.first_seq);
  PELK_TRY(
      conn.run("UPDATE publication SET version = ?2, seq = ?3, first_seq = COALESCE(?4, first_seq), "
               "conflict = NULL, digest = NULL, adopted_generation = NULL, base_streams = NULL "
               "WHERE public_id = ?1",
               change.public_id, static_cast<int64_t>(change.version), static_cast<int64_t>(change.seq), first));
  PELK_TRY(conn.run("DELETE FROM publication_lost WHERE public_id = ?1", change.public_id));
  PELK_TRY(conn.run("DELETE FROM publication_pending WHERE public_id = ?1", change.public_id));
  PELK_ASSIGN(auto live, live_id(conn, change.public_id));
  if (live) {
    PELK_TRY(owe(conn, *live));
  } else {
    // No live row means the file was deleted here. Marking the publication live again leaves a key
    // published but absent, which is the deletion still to be sent.
    PELK_TRY(conn.run("UPDATE publication SET kind = 'live' WHERE public_id = ?1", change.public_id));
    PELK_TRY(mine(conn, change.public_id));
  }
  log_line("pelkos-core: the restored authority holds version " + std::to_string(change.version) + " of " +
           change.public_id + ", older than the one this Mac holds; this Mac's is kept and published again");
  return {};
}

}  // namespace pelk::adopt
