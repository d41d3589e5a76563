// Applying a sorted list of another Mac's changes (a feed page, or a page of heads) in batches that
// each hold about 64 MiB of fetched manifests at most, one full-durability transaction per batch, so
// a large page commits in several steps without holding every manifest at once.
//
// Thread-safety: runs on a connection used by the calling thread only; only fetching fans out to
// worker threads, which never touch the index.
#pragma once

#include <cstdint>
#include <vector>

#include "daemon/core/index/sql/sql.h"
#include "daemon/core/publication/adopt/applied.h"
#include "daemon/core/publication/adopt/error.h"
#include "daemon/core/publication/adopt/fetch_some.h"
#include "daemon/core/publication/adopt/scope.h"
#include "daemon/core/publication/adopt/source.h"

namespace pelk::adopt {

// Where a batch moves the cursor: with `advance`, to `incarnation` and the seq of the batch's last
// change applied, in the batch's own transaction (the seq stays when the batch applied nothing).
struct CursorMove {
  bool advance = false;
  uint64_t incarnation = 0;
};

// Stops at the first refused change (the batches before it and the changes before it in its batch
// stay applied). A manifest that could not be fetched is Fetch, with its batch rolled back whole. An
// empty list runs one empty batch only to write the cursor, when advancing and the cursor does not
// already stand at `incarnation` and the seq applied last; otherwise it writes nothing.
AdoptResult<Applied> in_budget(sql::Conn& conn, const ApplyScope& scope, const std::vector<Change>& changes,
                               const Fetcher& fetcher, CursorMove cursor);

}  // namespace pelk::adopt
