// Resetting a restored copy's local state before it becomes a drive's index: nothing is resident
// or owed by this Mac until the rebuild's walk finds the blocks again, the snapshot bookkeeping
// names the installed generation and the ones HEAD retains, and nothing the copied index had
// noted about its own snapshots survives.
//
// Thread-safety: takes a connection used by the calling thread only.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "daemon/core/durability/snapshot/names.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::snapshot {

struct Installed {
  uint64_t generation = 0;
  Digest digest{};  // BLAKE3 of the sealed body
  uint64_t at = 0;  // 0 when unknown
};

// One transaction. `retained` are HEAD's generations in entry order (only the installed one when
// there was no HEAD); `refs_known` the generations the copy already marked as having known
// references.
sql::SqlResult<void> reset_copy(sql::Conn& conn, const Installed& installed, const std::vector<uint64_t>& retained,
                                const std::set<uint64_t>& refs_known);

}  // namespace pelk::snapshot
