/*
 * Decides from the drive's own tables whether the report of a finished walk can go out, and clears
 * the debt afterwards. The walk_report row keyed only = 0 holds the incarnation owed;
 * walk_report_due just reads it, so a report stays owed until walk_reported deletes that row.
 */
#include "daemon/core/publication/adopt/walk_report.h"

#include "daemon/core/publication/adopt/state.h"

namespace pelk::adopt {

AdoptResult<std::optional<uint64_t>> walk_report_due(index::Index& drive) {
  sql::Conn& conn = drive.conn();
  PELK_ASSIGN(State now, state(conn));
  if (now.walking) return std::optional<uint64_t>();
  PELK_ASSIGN(auto owed, conn.query_int("SELECT incarnation FROM walk_report WHERE only = 0"));
  if (!owed) return std::optional<uint64_t>();
  PELK_ASSIGN(auto unpublished,
              conn.query_int("SELECT EXISTS (SELECT 1 FROM publication_pending) OR EXISTS (SELECT 1 FROM "
                             "manifest_dirty WHERE id <> 0) "
                             "OR EXISTS (SELECT 1 FROM files WHERE owed_bytes > 0) OR EXISTS (SELECT 1 FROM "
                             "publication WHERE conflict IS NOT NULL) "
                             "OR EXISTS (SELECT 1 FROM publication_lost)"));
  if (unpublished.value_or(0) != 0) return std::optional<uint64_t>();
  PELK_ASSIGN(std::vector<std::string> orphans, drive.publication_orphans());
  if (!orphans.empty()) return std::optional<uint64_t>();
  return std::optional<uint64_t>(static_cast<uint64_t>(*owed));
}

AdoptResult<void> walk_reported(sql::Conn& conn, uint64_t incarnation) {
  // Matching the incarnation protects a later debt: with 8 in the row, an acknowledgement of 7
  // deletes nothing and still succeeds.
  PELK_TRY(conn.run("DELETE FROM walk_report WHERE only = 0 AND incarnation = ?1", static_cast<int64_t>(incarnation)));
  return {};
}

}  // namespace pelk::adopt
