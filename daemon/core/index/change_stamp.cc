#include "daemon/core/index/change_stamp.h"

#include <sqlite3.h>

#include <optional>

#include "daemon/core/index/index.h"

namespace pelk::index {

IndexResult<ChangeStamp> change_stamp(Index& index) {
  sql::Conn& conn = index.conn();
  PELK_ASSIGN(std::optional<int64_t> version, conn.query_int("PRAGMA data_version"));
  PELK_ASSIGN(std::optional<int64_t> schema, conn.query_int("PRAGMA schema_version"));
  return ChangeStamp{version.value_or(0), static_cast<int64_t>(sqlite3_total_changes64(conn.raw())),
                     schema.value_or(0)};
}

}  // namespace pelk::index
