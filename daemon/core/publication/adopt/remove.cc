/*
 * Applies another Mac's deletion to the live row with the given id, either by retaining the row as
 * deleted by that device or, for a folder with live children, by owing it again and leaving it in
 * place.
 */
#include "daemon/core/publication/adopt/remove.h"

#include <string>

#include "daemon/core/index/paths.h"
#include "daemon/core/index/retain/retain.h"
#include "daemon/core/publication/adopt/as_remote.h"
#include "daemon/core/publication/adopt/lookups.h"
#include "platform/log.h"

namespace pelk::adopt {

index::IndexResult<void> remove(sql::Conn& conn, const Change& change, int64_t id) {
  PELK_ASSIGN(auto dir, conn.query_int("SELECT dir FROM files WHERE id = ?1", id));
  if (dir.value_or(0) != 0) {
    // Only direct children that are not displaced count. The id <> ?1 test keeps a row that is its
    // own parent from counting as its own child.
    PELK_ASSIGN(
        auto children,
        conn.query_int("SELECT EXISTS (SELECT 1 FROM files WHERE parent = ?1 AND id <> ?1 AND displaced IS NULL)", id));
    if (children.value_or(0) != 0) {
      PELK_TRY(owe(conn, id));  // owe skips upload placeholders itself
      PELK_ASSIGN(auto path, index::path_of_id(conn, id));
      log_line("pelkos-core: " + path.value_or("") +
               " was deleted on another Mac that did not know about the files still inside it; the folder stays and "
               "is published again");
      return {};
    }
  }
  // Alone: an empty folder has nothing to retain with it.
  return retain::retain_remote(conn, id, false, "remote:" + device_of(change));
}

}  // namespace pelk::adopt
