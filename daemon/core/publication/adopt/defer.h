// Deferring another Mac's change: it waits in remote_ahead (its key only, never its manifest) until
// what stopped it clears, and a later pass fetches, verifies and applies it again.
//
// Thread-safety: runs on a connection used by the calling thread only, inside its transaction.
#pragma once

#include <optional>
#include <string_view>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"
#include "daemon/core/publication/adopt/source.h"
#include "daemon/core/publication/manifest/committed.h"

namespace pelk::adopt {

// Why a change waits, as stored in remote_ahead.
inline constexpr std::string_view kPending = "pending";  // this Mac has unpublished work on it
inline constexpr std::string_view kParent = "parent";    // its folder is not known here yet
inline constexpr std::string_view kCycle = "cycle";      // an earlier move put its new folder inside it

// The sentence a deferral is logged with; an unknown reason reads as "pending".
std::string_view reason_sentence(std::string_view reason);

// Keeps the change in remote_ahead with the manifest's folder key (none without a manifest); an
// older version never overwrites a newer deferred one. Logs the deferral unless `quiet`.
index::IndexResult<void> defer(sql::Conn& conn, bool quiet, const Change& change,
                               const manifest::CommittedRow* manifest, std::string_view reason);

}  // namespace pelk::adopt
