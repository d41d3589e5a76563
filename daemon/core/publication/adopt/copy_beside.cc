/*
 * Duplicates a file by copying rows. copy_beside reads the source's folder and name, has copy_name
 * pick a free name in that folder, takes a new id and fills files, blocks and streams from the
 * source.
 */
#include "daemon/core/publication/adopt/copy_beside.h"

#include "daemon/core/index/entries/ids.h"
#include "daemon/core/publication/conflict/copy_name.h"

namespace pelk::adopt {

using index::IndexError;
using index::IndexResult;

// An id starting "0a1b2c3d-" gives "Mac 0a1b2c3d"; substr clamps the length, so an empty id is no
// error either.
std::string mac_label(std::string_view device) { return "Mac " + std::string(device.substr(0, 8)); }

IndexResult<std::string> copy_name(sql::Conn& conn, int64_t folder, std::string_view name, std::string_view device) {
  auto copy = conflict::named(name, conflict::kConflictMarker, mac_label(device), conn, folder);
  if (!copy) return Err(IndexError::BadPath{std::string(name), "every conflict-copy name for it is taken"});
  // Counted only after a name was found, so a failed search adds nothing to the tally.
  PELK_TRY(conflict::minted(conn, name, *copy));
  return *copy;
}

IndexResult<int64_t> copy_beside(sql::Conn& conn, int64_t id, std::string_view device) {
  PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT parent, name FROM files WHERE id = ?1"));
  s.bind(1, id);
  PELK_ASSIGN(bool row, s.step());
  if (!row) return Err(IndexError::Stale{id, "the file is gone"});
  const int64_t folder = s.int64(0);
  const std::string name = s.text(1);
  PELK_ASSIGN(std::string copy, copy_name(conn, folder, name, device));
  PELK_ASSIGN(int64_t fresh, index::next_file_id(conn));
  PELK_TRY(
      conn.run("INSERT INTO files (id, parent, name, dir, size, mtime) SELECT ?1, ?2, ?3, 0, size, mtime "
               "FROM files WHERE id = ?4",
               fresh, folder, copy, id));
  // While the source has a row in installing, the SELECT yields nothing: the copy gets size, time
  // and streams but no blocks.
  PELK_TRY(
      conn.run("INSERT INTO blocks (file_id, idx, byte_offset, hash) SELECT ?1, idx, byte_offset, hash "
               "FROM blocks WHERE file_id = ?2 AND NOT EXISTS (SELECT 1 FROM installing WHERE file_id = ?2)",
               fresh, id));
  PELK_TRY(conn.run("INSERT INTO streams (file_id, name, data) SELECT ?1, name, data FROM streams WHERE file_id = ?2",
                    fresh, id));
  return fresh;
}

}  // namespace pelk::adopt
