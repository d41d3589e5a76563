// Keeping this Mac's newer version when the authority was restored behind it: the publication row
// takes the authority's version (so the next publication expects it), the lost and in-flight ops are
// dropped, and the live row is owed again; a deletion this Mac made stays an orphan whose tombstone
// the outbox sends again.
//
// Thread-safety: runs on a connection used by the calling thread only, inside the remote-apply
// context of its transaction.
#pragma once

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"
#include "daemon/core/publication/adopt/source.h"

namespace pelk::adopt {

index::IndexResult<void> keep_lost(sql::Conn& conn, const Change& change);

}  // namespace pelk::adopt
