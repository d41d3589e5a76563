// The structural checks a database must pass before a restore trusts it as a drive index, beyond
// SQLite's own: every file sits in a folder, each file's blocks tile it without gap or overlap and
// add up to its size, and every location is a byte range a store can answer.
//
// Thread-safety: takes a connection used by the calling thread only.
#pragma once

#include <optional>
#include <string>

#include "daemon/core/index/sql/sql.h"

namespace pelk::snapshot {

// Nothing when all four hold, else the first failing check's sentence.
sql::SqlResult<std::optional<std::string>> invariants(sql::Conn& conn);

}  // namespace pelk::snapshot
