// What lives only on a storage disk that is not there: the unsent saves no attached store holds, and
// the pinned blocks recorded resident that no attached store holds. Both look the blocks up in a copy
// of the drive's store set taken after the index was asked.
//
// Thread-safety: each call takes the main index lock, then the cache lock, one after the other and
// never both at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "daemon/core/index/blocks/block_row.h"
#include "daemon/service/serve/fleet/drive.h"
#include "platform/result.h"

namespace pelk::service::away {

struct WaitingSaves {
  uint64_t files = 0;  // distinct files with an unsent block on no attached store
  uint64_t bytes = 0;  // the lengths of those blocks, each distinct block once
};

// The saves that wait for the storage disk: an index error as its text.
Result<WaitingSaves, std::string> waiting_saves(Daemon& drive);

// The pinned files' blocks recorded resident that no attached store holds, each block once, with
// their resident flag cleared so that a pin fetch takes them again.
Result<std::vector<index::BlockRow>, std::string> away_pinned(Daemon& drive);

}  // namespace pelk::service::away
