#include "daemon/core/durability/snapshot/reset.h"

namespace pelk::snapshot {
namespace {

int64_t as_sql(uint64_t v) { return static_cast<int64_t>(v); }

sql::SqlResult<void> reset_locked(sql::Conn& conn, const Installed& installed, const std::vector<uint64_t>& retained,
                                  const std::set<uint64_t>& refs_known) {
  PELK_TRY(conn.run("UPDATE objects SET resident = 0, last_used = 0, dirty_seq = NULL "
                    "WHERE resident <> 0 OR last_used <> 0 OR dirty_seq IS NOT NULL"));
  PELK_TRY(conn.run("INSERT INTO snapshot_state (only, generation, digest, map_version, at) "
                    "VALUES (0, ?1, ?2, (SELECT v FROM map_version), ?3) "
                    "ON CONFLICT (only) DO UPDATE SET generation = excluded.generation, digest = excluded.digest, "
                    "map_version = excluded.map_version, at = excluded.at",
                    as_sql(installed.generation), sql::Blob{installed.digest}, as_sql(installed.at)));
  PELK_TRY(conn.run("DELETE FROM snapshot_pending"));
  PELK_TRY(conn.run("DELETE FROM snapshot_generations"));
  PELK_ASSIGN(sql::Stmt insert, conn.prepare("INSERT INTO snapshot_generations (generation, refs_known) VALUES (?1, ?2)"));
  for (uint64_t g : retained) {
    insert.reset();
    insert.bind_all(as_sql(g), g == installed.generation || refs_known.count(g) > 0);
    PELK_TRY(insert.run());
  }
  PELK_TRY(conn.run("DELETE FROM snapshot_refs WHERE generation = ?1", as_sql(installed.generation)));
  PELK_TRY(conn.run("INSERT INTO snapshot_refs (okey, generation) SELECT DISTINCT l.okey, ?1 FROM locations l "
                    "WHERE EXISTS (SELECT 1 FROM blocks b WHERE b.hash = l.hash)",
                    as_sql(installed.generation)));
  PELK_TRY(conn.run("DELETE FROM snapshot_refs WHERE generation NOT IN (SELECT generation FROM snapshot_generations)"));
  // A mark the copied index carried speaks of the history its own restore passed over, not of the
  // HEAD this restore read.
  PELK_TRY(conn.run("DELETE FROM snapshot_passed_over"));
  return conn.commit();
}

}  // namespace

sql::SqlResult<void> reset_copy(sql::Conn& conn, const Installed& installed, const std::vector<uint64_t>& retained,
                                const std::set<uint64_t>& refs_known) {
  PELK_TRY(conn.begin());
  auto r = reset_locked(conn, installed, retained, refs_known);
  conn.rollback();
  return r;
}

}  // namespace pelk::snapshot
