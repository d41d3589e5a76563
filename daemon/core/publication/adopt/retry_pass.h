// Retrying the changes earlier pages deferred, after a page (or a page of heads) met no refusal:
// the ones whose cause has cleared are fetched again (manifests are never kept while deferred) and
// applied quietly, round after round while a round applies something.
//
// Thread-safety: runs on a connection used by the calling thread only; only fetching fans out to
// worker threads, which never touch the index.
#pragma once

#include "daemon/core/index/sql/sql.h"
#include "daemon/core/publication/adopt/applied.h"
#include "daemon/core/publication/adopt/error.h"
#include "daemon/core/publication/adopt/fetch_some.h"
#include "daemon/core/publication/adopt/scope.h"

namespace pelk::adopt {

// Each round is one full-durability transaction; a manifest key is fetched at most once a pass.
AdoptResult<Applied> retry_pass(sql::Conn& conn, const ApplyScope& scope, const Fetcher& fetcher);

}  // namespace pelk::adopt
