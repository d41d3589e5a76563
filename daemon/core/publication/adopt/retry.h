// Applying the changes an earlier pass deferred, pass after pass while a pass makes progress: an
// applied folder can make a deferred child placeable.
//
// Thread-safety: runs on a connection used by the calling thread only, inside the remote-apply
// context of its transaction.
#pragma once

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"
#include "daemon/core/publication/adopt/applied.h"
#include "daemon/core/publication/adopt/apply_batch.h"
#include "daemon/core/publication/adopt/scope.h"

namespace pelk::adopt {

// Answers retried, stuck and first_stuck. A live change is applied only with its verified manifest in
// `fetched`; a refused one is taken out of the set and counted stuck; one not fetched, and a live
// change naming no manifest, wait.
index::IndexResult<Applied> retry(sql::Conn& conn, const ApplyScope& scope, ManifestsByKey& fetched);

}  // namespace pelk::adopt
