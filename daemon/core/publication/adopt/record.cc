/*
 * Moves a key's publication row to the given version with one upsert, then settles what hangs on
 * it: deferred copies in remote_ahead at or below that version go, and the live row is listed in
 * published_rows unless it is owed. The row's generation is read as it stands at the call, so
 * content has to be applied before recording. The temp tables owed_before and owe must exist on
 * the connection.
 */
#include "daemon/core/publication/adopt/record.h"

#include "daemon/core/publication/adopt/streams_digest.h"

namespace pelk::adopt {

// None for a later version that names no first_seq; record then keeps the position already held,
// or falls back to the change's own seq.
std::optional<int64_t> first_seq_of(const Change& change) {
  if (change.first_seq) return static_cast<int64_t>(*change.first_seq);
  if (change.version == 1) return static_cast<int64_t>(change.seq);
  return std::nullopt;
}

index::IndexResult<void> record(sql::Conn& conn, const Change& change, const manifest::CommittedRow* manifest) {
  // None when no live row holds the key, as after a deletion; adopted_generation is then stored as
  // NULL, and resolve cannot take the row's bytes as unchanged.
  PELK_ASSIGN(auto generation, conn.query_int("SELECT generation FROM files WHERE public_id = ?1 AND displaced IS NULL",
                                              change.public_id));
  {
    // With first_seq 5 held, a version 3 at seq 30 that names none keeps 5; with no row yet it
    // stores 30.
    PELK_ASSIGN(
        sql::Stmt s,
        conn.cached("INSERT INTO publication (public_id, version, kind, manifest_key, conflict, digest, seq, "
                    "adopted_generation, first_seq, base_streams) "
                    "VALUES (?1, ?2, ?3, ?4, NULL, ?5, ?6, ?7, COALESCE(?8, ?6), ?9) "
                    "ON CONFLICT(public_id) DO UPDATE SET version = excluded.version, kind = excluded.kind, "
                    "manifest_key = excluded.manifest_key, "
                    "conflict = NULL, digest = excluded.digest, seq = excluded.seq, "
                    "adopted_generation = excluded.adopted_generation, "
                    "first_seq = COALESCE(?8, publication.first_seq, ?6), base_streams = excluded.base_streams"));
    s.bind(1, change.public_id);
    s.bind(2, static_cast<int64_t>(change.version));
    s.bind(3, change.tombstone ? "tombstone" : "live");
    s.bind(4, change.manifest_key);
    manifest::Hash digest{};
    manifest::Hash streams{};
    if (manifest) {
      digest = manifest::content_digest(*manifest);
      streams = streams_digest(manifest->streams);
      s.bind(5, sql::Blob{digest});
      s.bind(9, sql::Blob{streams});
    } else {
      s.bind(5, sql::Null{});
      s.bind(9, sql::Null{});
    }
    s.bind(6, static_cast<int64_t>(change.seq));
    s.bind(7, generation);
    s.bind(8, first_seq_of(change));
    PELK_TRY(s.run());
  }
  // Recording version 4 clears deferred versions up to 4, while a deferred version 5 stays and
  // waits its turn.
  PELK_TRY(conn.run("DELETE FROM remote_ahead WHERE public_id = ?1 AND version <= ?2", change.public_id,
                    static_cast<int64_t>(change.version)));
  PELK_TRY(
      conn.run("INSERT OR IGNORE INTO published_rows (id, generation) "
               "SELECT id, generation FROM files WHERE public_id = ?1 AND displaced IS NULL "
               "AND id NOT IN (SELECT id FROM temp.owed_before) AND id NOT IN (SELECT id FROM temp.owe)",
               change.public_id));
  return {};
}

}  // namespace pelk::adopt
