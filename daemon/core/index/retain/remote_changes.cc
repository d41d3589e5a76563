/*
 * Moves a file between live and retained in both directions. Keeping a version clones the live
 * file's rows under a new id and retains the clone, so the live id stays in place for the change
 * to overwrite. Bringing an item back removes its retained row and gives the same id a live name
 * again. Both stop at the first error and leave the rollback to the caller.
 */
#include "daemon/core/index/retain/remote_changes.h"

#include <optional>
#include <string>

#include "daemon/core/index/entries/ids.h"
#include "daemon/core/index/key.h"
#include "daemon/core/index/paths.h"
#include "daemon/core/index/retain/materialize.h"
#include "daemon/core/index/retain/retain.h"

namespace pelk::retain {

using index::IndexResult;

IndexResult<int64_t> keep_as_version(sql::Conn& conn, int64_t id, std::string_view label) {
  PELK_TRY(copyable(conn, id));
  PELK_ASSIGN(auto path, index::path_of_id(conn, id));
  int64_t now = index::now_millis();
  PELK_ASSIGN(int64_t version, index::next_file_id(conn));
  // The clone has the live file's parent and name, and the displaced time sets it apart. That
  // column is in seconds: 5500 ms is stored as 5.
  PELK_TRY(conn.run("INSERT INTO files (id, parent, name, dir, size, mtime, generation, public_id, displaced) "
                    "SELECT ?1, parent, name, 0, size, mtime, generation, public_id, ?3 FROM files WHERE id = ?2",
                    version, id, now / 1000));
  PELK_TRY(conn.run("INSERT INTO blocks (file_id, idx, byte_offset, hash) SELECT ?1, idx, byte_offset, hash "
                    "FROM blocks WHERE file_id = ?2",
                    version, id));
  PELK_TRY(conn.run("INSERT INTO streams (file_id, name, data) SELECT ?1, name, data FROM streams WHERE file_id = ?2",
                    version, id));
  Actor actor;
  actor.label = std::string(label);
  PELK_TRY(retain(conn, version, path.value_or(""), false, RetainReason::Replaced, actor, id, std::nullopt, now));
  return version;
}

IndexResult<void> unretain_remote(sql::Conn& conn, int64_t id, int64_t folder, std::string_view name) {
  // Items that name this one as their top are released, or they would point at a deleted row and a
  // purge, which looks for rows without a top, could not find them.
  PELK_TRY(conn.run("UPDATE retained SET top = NULL WHERE top = ?1", id));
  PELK_TRY(conn.run("DELETE FROM retained WHERE id = ?1", id));
  PELK_TRY(conn.run("INSERT INTO restored (id, at) VALUES (?1, ?2) ON CONFLICT(id) DO UPDATE SET at = excluded.at", id,
                    index::now_millis()));
  PELK_TRY(conn.run("UPDATE files SET parent = ?2, name = ?3, displaced = NULL WHERE id = ?1", id, folder, name));
  return {};
}

}  // namespace pelk::retain
