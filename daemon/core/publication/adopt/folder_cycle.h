// A folder move that would put a folder inside itself. Two Macs can each move one folder into the
// other; applied one after the other that would be a loop. The move that came earlier in the
// drive's feed holds: a later incoming move waits, and an earlier one brings this Mac's folder back
// out beside the one moving.
//
// Thread-safety: runs on a connection used by the calling thread only, inside the remote-apply
// context of its transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"
#include "daemon/core/publication/adopt/scope.h"
#include "daemon/core/publication/adopt/source.h"

namespace pelk::adopt {

// Before existing folder `moving` goes into folder `into`: none when the move can be made (a folder
// on the way that an earlier move put there has then gone back out), or "cycle" when it must wait.
index::IndexResult<std::optional<std::string_view>> check_cycle(sql::Conn& conn, const ApplyScope& scope,
                                                                const Change& change, int64_t moving, int64_t into);

}  // namespace pelk::adopt
