/*
 * Clones a retained item into a folder as a new live file: its files row first, then its blocks
 * and streams rows under a fresh id, after which the item's retained row records that id. The
 * first failing statement returns at once, so rows already inserted are undone only if the caller
 * rolls its transaction back.
 */
#include "daemon/core/index/retain/materialize.h"

#include "daemon/core/publication/conflict/copy_name.h"
#include "daemon/core/index/blocks/install.h"
#include "daemon/core/index/entries/ids.h"
#include "daemon/core/index/paths.h"

namespace pelk::retain {

index::IndexResult<void> copyable(sql::Conn& conn, int64_t id) {
  PELK_ASSIGN(bool landing, index::installing(conn, id));
  if (landing) return Err(index::IndexError::Stale{id, "a landing is still writing its map"});
  return {};
}

std::string join(std::string_view folder_path, std::string_view name) {
  // The root's path is itself the slash, so it is dropped here: "/" and "a.txt" give "/a.txt" and
  // not "//a.txt", while "/Docs" gives "/Docs/a.txt".
  std::string out(folder_path == "/" ? std::string_view() : folder_path);
  out += '/';
  out += name;
  return out;
}

index::IndexResult<std::pair<int64_t, std::string>> materialize(sql::Conn& conn, int64_t item, int64_t folder,
                                                               std::string_view name, std::string_view label) {
  PELK_TRY(copyable(conn, item));
  auto copy_name = conflict::named(name, conflict::kConflictMarker, label, conn, folder);
  if (!copy_name) return Err(index::IndexError::BadPath{std::string(name), "every conflict-copy name for it is taken"});
  PELK_ASSIGN(int64_t id, index::next_file_id(conn));
  // The item's displaced and public_id values are left behind, so the copy starts out live and
  // does not take over the item's identity.
  PELK_TRY(conn.run("INSERT INTO files (id, parent, name, dir, size, mtime) "
                    "SELECT ?1, ?2, ?3, 0, size, mtime FROM files WHERE id = ?4",
                    id, folder, *copy_name, item));
  PELK_TRY(conn.run("INSERT INTO blocks (file_id, idx, byte_offset, hash) SELECT ?1, idx, byte_offset, hash "
                    "FROM blocks WHERE file_id = ?2",
                    id, item));
  PELK_TRY(conn.run("INSERT INTO streams (file_id, name, data) SELECT ?1, name, data FROM streams WHERE file_id = ?2",
                    id, item));
  PELK_TRY(conn.run("UPDATE retained SET copy = ?2 WHERE id = ?1", item, id));
  PELK_ASSIGN(auto folder_path, index::path_of_id(conn, folder));
  return std::pair<int64_t, std::string>(id, join(folder_path.value_or("/"), *copy_name));
}

}  // namespace pelk::retain
