/*
 * Loads the names into a temp table and flips the matching staged packs with one UPDATE, so the
 * list needs no bound parameter per name in that statement.
 */
#include "daemon/core/index/outbox/promoted.h"

namespace pelk::outbox {

index::IndexResult<void> mark_promoted(sql::Conn& conn, const std::vector<std::string>& names) {
  // The temp table lives as long as the connection, so it may already exist here and is emptied
  // before use.
  PELK_TRY(conn.exec("CREATE TEMP TABLE IF NOT EXISTS promoting (rel TEXT PRIMARY KEY); DELETE FROM temp.promoting;"));
  for (const std::string& name : names) {
    PELK_TRY(conn.run("INSERT OR IGNORE INTO temp.promoting (rel) VALUES (?1)", name));
  }
  // In 'drv/c/s/p/x' instr finds '/c/' at 4, so the text from 5, 'c/s/p/x', is compared. Without
  // '/c/' instr gives 0 and the whole key is.
  PELK_TRY(conn.exec("UPDATE staged_packs SET promoted = 1 WHERE promoted = 0 "
                     "AND substr(okey, instr(okey, '/c/') + 1) IN (SELECT rel FROM temp.promoting)"));
  PELK_TRY(conn.exec("DELETE FROM temp.promoting"));
  return {};
}

}  // namespace pelk::outbox
