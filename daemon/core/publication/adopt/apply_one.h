// Deciding what one change of another Mac's does to this Mac's index: nothing (the root, an old or
// repeated version, this Mac's own op settled from the feed), a new file or version, a deletion, a
// deferral while local work or a landing is unfinished, or a resolution against local work.
//
// Thread-safety: runs on a connection used by the calling thread only, inside the remote-apply
// context of its transaction.
#pragma once

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"
#include "daemon/core/publication/adopt/scope.h"
#include "daemon/core/publication/adopt/source.h"
#include "daemon/core/publication/manifest/committed.h"

namespace pelk::adopt {

inline constexpr std::string_view kRootKey = "00000000000000000000000000000000";

// `manifest` is the change's verified committed row, none when it was not fetched (a tombstone, or
// a change `needs` said needs none).
index::IndexResult<ApplyOutcome> apply_one(sql::Conn& conn, const ApplyScope& scope, const Change& change,
                                           const manifest::CommittedRow* manifest);

// Whether the change's manifest must be fetched before it is applied.
index::IndexResult<bool> needs(sql::Conn& conn, const Change& change, bool walking);

}  // namespace pelk::adopt
