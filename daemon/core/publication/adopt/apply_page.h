// Applying one page of the change feed after the cursor: the changes not applied before, in seq
// order, up to the first hole, in budgeted batches that carry the cursor with them, then a retry of
// what earlier pages deferred.
//
// Thread-safety: runs on a connection used by the calling thread only; only fetching fans out to
// worker threads, which never touch the index.
#pragma once

#include "daemon/core/index/sql/sql.h"
#include "daemon/core/publication/adopt/applied.h"
#include "daemon/core/publication/adopt/error.h"
#include "daemon/core/publication/adopt/fetch_some.h"
#include "daemon/core/publication/adopt/scope.h"
#include "daemon/core/publication/adopt/source.h"

namespace pelk::adopt {

// BadCursor for a page cursor that is not one; Walking (true) while a heads walk runs; Incarnation
// when the page is from another incarnation than the index converged under (a drive that never
// converged takes the page's); Gap when the page's first new change is not right after the cursor;
// Fetch when a manifest could not be fetched. `identity` of the scope is used, its flags are not.
AdoptResult<Applied> apply_page(sql::Conn& conn, const Identity& identity, const Page& page, const Fetcher& fetcher);

}  // namespace pelk::adopt
