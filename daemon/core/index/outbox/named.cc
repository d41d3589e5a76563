/*
 * Looks up the undisplaced files row for a public id, then that row's path; a miss at either step
 * yields the labelled public id.
 */
#include "daemon/core/index/outbox/named.h"

#include "daemon/core/index/paths.h"

namespace pelk::outbox {

index::IndexResult<std::string> named(sql::Conn& conn, std::string_view public_id) {
  PELK_ASSIGN(auto id, conn.query_int("SELECT id FROM files WHERE public_id = ?1 AND displaced IS NULL", public_id));
  if (id) {
    PELK_ASSIGN(auto path, index::path_of_id(conn, *id));
    if (path) return std::move(*path);
  }
  return "(no live file) " + std::string(public_id);
}

}  // namespace pelk::outbox
