#include "daemon/core/durability/snapshot/reset.h"

namespace pelk::snapshot {
namespace {

int64_t as_sql(uint64_t v) { return static_cast<int64_t>(v); }

// Nothing is resident here or owed by this Mac until the rebuild's walk says so. The per-object
// trigger that keeps each file's resident and owed bytes would fire once per object, a files
// update each (most of a restore's time with a million objects); with every object reset the
// totals it keeps are all 0, so it is set aside for this one statement, the totals are set at
// once, and the copy's own trigger is put back verbatim, all inside the reset's transaction.
sql::SqlResult<void> forget_residency(sql::Conn& conn) {
  constexpr const char* kReset =
      "UPDATE objects SET resident = 0, last_used = 0, dirty_seq = NULL "
      "WHERE resident <> 0 OR last_used <> 0 OR dirty_seq IS NOT NULL";
  PELK_ASSIGN(auto trigger, conn.query_text("SELECT sql FROM sqlite_master WHERE type = 'trigger' "
                                            "AND name = 'residency_v3_object_changed'"));
  if (!trigger || trigger->empty()) return conn.run(kReset);
  PELK_TRY(conn.exec("DROP TRIGGER residency_v3_object_changed;"));
  PELK_TRY(conn.run(kReset));
  PELK_TRY(conn.run("UPDATE files SET local_bytes = 0, owed_bytes = 0 WHERE local_bytes <> 0 OR owed_bytes <> 0"));
  PELK_TRY(conn.run("UPDATE residency_totals SET resident_bytes = 0 WHERE resident_bytes <> 0"));
  return conn.exec(*trigger + ";");
}

sql::SqlResult<void> reset_locked(sql::Conn& conn, const Installed& installed, const std::vector<uint64_t>& retained,
                                  const std::set<uint64_t>& refs_known) {
  PELK_TRY(forget_residency(conn));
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
