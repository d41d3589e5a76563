// One convergence pass of a drive: pages of the change feed read and applied after the cursor, or
// the heads walked when the feed cannot be followed from it. The drive's change-feed worker calls it
// about every 250 ms and reports what it answers.
//
// Thread-safety: uses the drive's connection alone for the whole pass, on the calling thread; only
// fetching fans out to worker threads, which never touch the index.
#pragma once

#include <cstddef>

#include "daemon/core/index/sql/sql.h"
#include "daemon/core/publication/adopt/error.h"
#include "daemon/core/publication/adopt/fetch_some.h"
#include "daemon/core/publication/adopt/scope.h"
#include "daemon/core/publication/adopt/source.h"
#include "daemon/core/publication/adopt/synced.h"

namespace pelk::adopt {

// Pages (or walks) read in one pass at most; the next pass goes on from the cursor.
inline constexpr size_t kPagesPerPass = 1000;
// How often one pass asks again for a page that brought nothing new.
inline constexpr size_t kStaleAsks = 3;

// Index errors, a bad cursor and a page met while no walk could be begun are the pass's error; the
// source failing, a manifest not fetched or refused, and a page that does not start right after the
// cursor end the pass early with a halt, what was applied before staying applied.
AdoptResult<Synced> sync(sql::Conn& conn, const Identity& identity, Source& source, const Fetcher& fetcher);

}  // namespace pelk::adopt
