/*
 * Hands out file ids from a one-row watermark and uses them to create the missing folders along a
 * path. The watermark is raised past the largest id in files, then read, then advanced, and the
 * statements depend on that order.
 */
#include "daemon/core/index/entries/ids.h"

#include "daemon/core/index/key.h"
#include "daemon/core/index/paths.h"

namespace pelk::index {

IndexResult<int64_t> next_file_id(sql::Conn& conn) {
  {
    // With 7 the largest id in files and next at 5, the upsert lifts next to 8; with next at 12 it
    // stays 12, so ids of deleted rows stay retired.
    PELK_ASSIGN(sql::Stmt s, conn.cached(
        "INSERT INTO ids (only, next) VALUES (0, (SELECT COALESCE(MAX(id), 0) + 1 FROM files)) "
        "ON CONFLICT(only) DO UPDATE SET next = max(next, (SELECT COALESCE(MAX(id), 0) + 1 FROM files))"));
    PELK_TRY(s.run());
  }
  int64_t next = 0;
  {
    PELK_ASSIGN(sql::Stmt s, conn.cached("SELECT next FROM ids WHERE only = 0"));
    PELK_ASSIGN(bool row, s.step());
    if (!row) return Err(IndexError(sql::SqlError{SQLITE_CORRUPT, "the ids watermark has no row"}));
    next = s.int64(0);
  }
  PELK_ASSIGN(sql::Stmt s, conn.cached("UPDATE ids SET next = next + 1 WHERE only = 0"));
  PELK_TRY(s.run());
  return next;
}

IndexResult<int64_t> make_dirs(sql::Conn& conn, const std::vector<std::string>& parts, std::string_view drive_path) {
  int64_t at = 0;
  for (const std::string& name : parts) {
    PELK_ASSIGN(std::optional<Child> found, child(conn, at, name));
    if (found) {
      if (!found->dir) return Err(IndexError::NotADirectory{std::string(drive_path)});
      at = found->id;
      continue;
    }
    PELK_ASSIGN(int64_t id, next_file_id(conn));
    PELK_TRY(conn.run("INSERT INTO files (id, parent, name, dir, size, mtime) VALUES (?1, ?2, ?3, 1, 0, ?4)", id, at,
                      name, now_millis()));
    at = id;
  }
  return at;
}

}  // namespace pelk::index
