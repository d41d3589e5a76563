// Applying another Mac's deletion to a live row. A folder that still holds live files here stays
// (the deleting Mac did not know about them) and is published again; anything else is retained as
// deleted by that Mac, where the retention window applies.
//
// Thread-safety: runs on a connection used by the calling thread only, inside the remote-apply
// context of its transaction.
#pragma once

#include <cstdint>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"
#include "daemon/core/publication/adopt/source.h"

namespace pelk::adopt {

index::IndexResult<void> remove(sql::Conn& conn, const Change& change, int64_t id);

}  // namespace pelk::adopt
