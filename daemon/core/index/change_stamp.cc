#include "daemon/core/index/change_stamp.h"

#include <sqlite3.h>

#include "daemon/core/index/index.h"

namespace pelk::index {

IndexResult<ChangeStamp> change_stamp(Index& index) {
  sql::Conn& conn = index.conn();
  // Each statement stepped alone opens and ends a read transaction of its own, and those locks are
  // most of what a look costs: the first is held at its row while the second is read, so both
  // answers come from one read transaction.
  PELK_ASSIGN(sql::Stmt version, conn.prepare("PRAGMA data_version"));
  PELK_ASSIGN(sql::Stmt schema, conn.prepare("PRAGMA schema_version"));
  PELK_ASSIGN(bool version_row, version.step());
  PELK_ASSIGN(bool schema_row, schema.step());
  return ChangeStamp{version_row ? version.int64(0) : 0, static_cast<int64_t>(sqlite3_total_changes64(conn.raw())),
                     schema_row ? schema.int64(0) : 0};
}

}  // namespace pelk::index
