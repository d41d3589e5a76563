/*
 * Walks a drive path component by component and answers whether a single files row may be written
 * to. The checks are plain reads on the caller's connection, so an answer holds for the write that
 * follows only while both share one transaction.
 */
#include "daemon/core/index/entries/guards.h"

#include <string>

namespace pelk::index {

IndexResult<std::optional<Child>> resolve(sql::Conn& conn, std::string_view drive_path) {
  PELK_ASSIGN(std::vector<std::string> parts, components(drive_path));
  Child at{0, true};
  for (const std::string& name : parts) {
    if (!at.dir) return Err(IndexError::NotADirectory{std::string(drive_path)});
    PELK_ASSIGN(std::optional<Child> next, child(conn, at.id, name));
    // A missing name ends the walk before the file check at the loop's top runs again:
    // /docs/missing/x answers none, while /Docs/alpha/x, with alpha a file, fails.
    if (!next) return std::optional<Child>();
    at = *next;
  }
  return std::optional<Child>(at);
}

IndexResult<void> live_at(sql::Conn& conn, int64_t id, int64_t expected_generation) {
  PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT dir, displaced, generation FROM files WHERE id = ?1"));
  s.bind(1, id);
  PELK_ASSIGN(bool row, s.step());
  if (row && s.int64(0) == 0 && s.is_null(1)) {
    if (s.int64(2) == expected_generation) return {};
    return Err(IndexError::Stale{id, "its content changed after this write was checked"});
  }
  return Err(IndexError::Stale{id, "it is no longer a live file"});
}

IndexResult<void> live_folder(sql::Conn& conn, int64_t id) {
  PELK_ASSIGN(auto ok, conn.query_int("SELECT dir != 0 AND displaced IS NULL FROM files WHERE id = ?1", id));
  if (ok.value_or(0) != 0) return {};
  return Err(IndexError::NotADirectory{"id " + std::to_string(id)});
}

IndexResult<bool> uploading_elsewhere(sql::Conn& conn, int64_t id) {
  PELK_ASSIGN(auto listed, conn.query_int("SELECT EXISTS (SELECT 1 FROM remote_uploads WHERE file_id = ?1)", id));
  return listed.value_or(0) != 0;
}

}  // namespace pelk::index
