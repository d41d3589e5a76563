// Removing a retained item for good, with every row below it.
//
// Thread-safety: runs inside the caller's transaction on a connection used by the calling thread.
#pragma once

#include <cstdint>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::retain {

// Removes the item and its subtree; answers how many files rows went. Other top-level retained
// items inside the subtree move under the root and keep their own retention. Every retained row
// that a removed row had replaced is relinked to what replaced the removed row, so a file's
// versions never lose the generations older than a removed one. Blocks nothing uses any more no
// longer have to be uploaded.
index::IndexResult<uint64_t> drop_subtree(sql::Conn& conn, int64_t item);

}  // namespace pelk::retain
