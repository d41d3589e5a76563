#include "daemon/core/index/retain/subtree.h"

#include <utility>
#include <vector>

namespace pelk::retain {
namespace {

using index::IndexResult;

// The item and every row below it by parent, the item first.
IndexResult<std::vector<int64_t>> subtree_of(sql::Conn& conn, int64_t item) {
  PELK_ASSIGN(sql::Stmt s, conn.prepare("WITH RECURSIVE sub(id) AS (SELECT ?1 UNION SELECT f.id FROM files f "
                                        "JOIN sub ON f.parent = sub.id WHERE f.id <> f.parent) SELECT id FROM sub"));
  s.bind(1, item);
  std::vector<int64_t> ids;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    ids.push_back(s.int64(0));
  }
  return ids;
}

}  // namespace

IndexResult<uint64_t> drop_subtree(sql::Conn& conn, int64_t item) {
  PELK_ASSIGN(std::vector<int64_t> sub, subtree_of(conn, item));
  // Items deleted on their own before their folder went keep their own retention.
  bool moved = false;
  for (int64_t id : sub) {
    if (id == item) continue;
    PELK_ASSIGN(auto own, conn.query_int("SELECT 1 FROM retained WHERE id = ?1 AND top IS NULL", id));
    if (!own) continue;
    PELK_TRY(conn.run("UPDATE files SET parent = 0 WHERE id = ?1", id));
    moved = true;
  }
  if (moved) {
    PELK_ASSIGN(std::vector<int64_t> left, subtree_of(conn, item));
    sub = std::move(left);
  }

  std::vector<sql::Bytes> hashes;
  {
    PELK_ASSIGN(sql::Stmt s, conn.prepare("WITH RECURSIVE sub(id) AS (SELECT ?1 UNION SELECT f.id FROM files f "
                                          "JOIN sub ON f.parent = sub.id WHERE f.id <> f.parent) "
                                          "SELECT DISTINCT b.hash FROM blocks b JOIN sub ON b.file_id = sub.id"));
    s.bind(1, item);
    while (true) {
      PELK_ASSIGN(bool row, s.step());
      if (!row) break;
      hashes.push_back(s.blob(0));
    }
  }
  // Whatever named a removed row as its replacement now names what replaced that row. Done one row
  // at a time, so a run of removed generations collapses onto the first survivor after it.
  for (int64_t id : sub) {
    PELK_TRY(conn.run("UPDATE retained SET replaced_by = (SELECT r.replaced_by FROM retained r WHERE r.id = ?1) "
                      "WHERE replaced_by = ?1",
                      id));
  }
  PELK_TRY(conn.run("DELETE FROM files WHERE id = ?1", item));
  for (const sql::Bytes& hash : hashes) {
    PELK_TRY(conn.run("UPDATE objects SET dirty_seq = NULL WHERE hash = ?1 AND dirty_seq IS NOT NULL "
                      "AND NOT EXISTS (SELECT 1 FROM blocks WHERE hash = ?1) "
                      "AND NOT EXISTS (SELECT 1 FROM pending WHERE hash = ?1)",
                      sql::Blob{hash}));
  }
  return static_cast<uint64_t>(sub.size());
}

}  // namespace pelk::retain
