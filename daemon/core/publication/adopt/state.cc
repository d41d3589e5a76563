/*
 * Loads and stores the single feed_cursor row on the caller's connection; neither function opens a
 * transaction, so the caller decides what commits together with the cursor.
 */
#include "daemon/core/publication/adopt/state.h"

#include "daemon/core/publication/adopt/cursor.h"

namespace pelk::adopt {

index::IndexResult<State> state(sql::Conn& conn) {
  PELK_ASSIGN(sql::Stmt s, conn.cached("SELECT cursor, incarnation, seq, walking, cold, refused, walk_as_of "
                                       "FROM feed_cursor WHERE only = 0"));
  PELK_ASSIGN(bool row, s.step());
  State st;
  if (!row) return st;
  st.cursor = s.opt_text(0);
  // SQLite integers are signed 64-bit, so this undoes the cast made in set_cursor.
  if (auto inc = s.opt_int64(1)) st.incarnation = static_cast<uint64_t>(*inc);
  st.seq = static_cast<uint64_t>(s.int64(2));
  st.walking = s.int64(3) != 0;
  st.cold = s.int64(4) != 0;
  st.refused = s.int64(5) != 0;
  st.walk_as_of = s.opt_text(6);
  s.reset();
  return st;
}

index::IndexResult<void> set_cursor(sql::Conn& conn, uint64_t incarnation, uint64_t seq) {
  // The text and the two numbers come from the same arguments, so they cannot disagree:
  // incarnation 1 and seq 12 store v1.1.12.
  PELK_TRY(conn.run("INSERT INTO feed_cursor (only, cursor, incarnation, seq) VALUES (0, ?1, ?2, ?3) "
                    "ON CONFLICT(only) DO UPDATE SET cursor = excluded.cursor, incarnation = excluded.incarnation, "
                    "seq = excluded.seq",
                    format_cursor(incarnation, seq), static_cast<int64_t>(incarnation), static_cast<int64_t>(seq)));
  return {};
}

}  // namespace pelk::adopt
