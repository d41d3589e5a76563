// Warming the heads of a listed folder: the opening bytes of its newest media clips (head, tail,
// then the start of the movie box) fetched into the drive's cache on the pool's warm lane, within
// the folder warm's file cap and byte budget.
//
// Thread-safety: runs on the drive's warm-heads worker, which owns `heads` and `index`; the pool
// is shared with the drive's readers.
#pragma once

#include <optional>
#include <string>

#include "daemon/core/index/index.h"
#include "daemon/core/fetch/pool/pool.h"
#include "daemon/core/fetch/warm/warm.h"

namespace pelk::warm {

// Nothing when warming is off or the folder was taken up less than 60 s ago; otherwise the warm's
// outcome, or the index error that ended it. A `refusal` fetches nothing and says why.
std::optional<index::IndexResult<FolderWarmed>> listed(Heads& heads, pool::Pool& pool, index::Index& index,
                                                       int64_t folder, const std::optional<std::string>& refusal,
                                                       Heads::Clock::time_point now);

}  // namespace pelk::warm
