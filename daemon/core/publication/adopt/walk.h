// The heads walk: when the feed cannot be followed from the cursor (an empty index that never
// converged, a feed that no longer holds the cursor, a feed restored under another incarnation, a
// walk left unfinished), the drive takes in the current head of every file as of one feed position
// and resumes the feed from there. Finishing a walk under another incarnation than the index
// converged under resyncs: what the restored authority no longer holds is owed again.
//
// Thread-safety: runs on a connection used by the calling thread only; only fetching fans out to
// worker threads, which never touch the index.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "daemon/core/index/sql/sql.h"
#include "daemon/core/publication/adopt/applied.h"
#include "daemon/core/publication/adopt/error.h"
#include "daemon/core/publication/adopt/fetch_some.h"
#include "daemon/core/publication/adopt/scope.h"
#include "daemon/core/publication/adopt/source.h"
#include "daemon/core/publication/adopt/synced.h"

namespace pelk::adopt {

// Marks a walk begun at `as_of` (a cursor text): a restart of an unfinished walk keeps whether it
// began on an empty index; a stored cursor beyond `as_of` in the same incarnation is taken for a
// restore (the authority lost records). Heads seen and deferred changes are dropped.
AdoptResult<void> begin_walk(sql::Conn& conn, const std::string& as_of);
// One page of heads, applied in budgeted batches without moving the cursor. Walking (false) when no
// walk runs. A head whose manifest is refused is logged and passed over (counted as seen), so the
// walk still finishes with every other head; refused heads are in the result's refused_heads.
AdoptResult<Applied> apply_heads(sql::Conn& conn, const Identity& identity, const Heads& page, const Fetcher& fetcher);
// Closes the walk in one transaction: resyncs after a restore, sets the cursor to the walk's as_of,
// clears the walk and owes the walk report. WalkRefused when the walk is marked refused (an index
// left so by an earlier daemon, whose walks stopped at a refused head).
AdoptResult<void> finish_walk(sql::Conn& conn);

// One whole walk from the first heads page. `reason` is appended to `walks` once the walk has
// begun; what it applied is added to `totals`. No halt when it finished.
AdoptResult<std::optional<Halt>> walk(sql::Conn& conn, const Identity& identity, Source& source,
                                      const Fetcher& fetcher, std::vector<std::string>& walks, Applied& totals,
                                      const std::string& reason);

// The log line of a head a walk refused and went on without: which head, and why.
std::string refused_head_line(const Refused& head);

// Whether the drive may be offered for mounting: not while a walk that began on an empty index
// runs; otherwise once it has a cursor or holds any row besides the root.
AdoptResult<bool> mount_ready(sql::Conn& conn);

}  // namespace pelk::adopt
