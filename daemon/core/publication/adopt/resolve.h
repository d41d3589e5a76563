// Another Mac's version meets work on the same file that this Mac has not finished publishing. A
// deletion leaves this Mac's version, to be published again; a change of only name, folder or
// streams here is rebased onto the other Mac's content; an SMB create whose first save has not
// landed is taken over; otherwise both changed the bytes, and this Mac's are kept beside the file
// as a conflict copy. A file whose block map an install is still writing is never copied or kept:
// the change waits until the landing is done.
//
// Thread-safety: runs on a connection used by the calling thread only, inside the remote-apply
// context of its transaction.
#pragma once

#include <cstdint>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"
#include "daemon/core/publication/adopt/lookups.h"
#include "daemon/core/publication/adopt/scope.h"
#include "daemon/core/publication/adopt/source.h"
#include "daemon/core/publication/manifest/committed.h"

namespace pelk::adopt {

// Resolved, or Deferred. `manifest` may be none only for a tombstone; `held` is the key's
// publication as held before the change, none when it is not to be trusted (a restored walk).
index::IndexResult<ApplyOutcome> resolve(sql::Conn& conn, const ApplyScope& scope, const Change& change,
                                         const manifest::CommittedRow* manifest, int64_t id, const Pub* held);

// Whether the row is an SMB create still waiting for its first save.
index::IndexResult<bool> in_flight_create(sql::Conn& conn, int64_t id);

// The failure of a live change that must be applied while its manifest is not in hand.
index::IndexError manifest_not_fetched();

}  // namespace pelk::adopt
