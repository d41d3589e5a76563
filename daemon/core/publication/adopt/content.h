// Writing another Mac's version of a file's content into its row: the block map with each block's
// place in the drive's packs, the size and time, and the named streams. A map equal to the one
// installed rewrites nothing but size and time and leaves the generation where it is.
//
// Thread-safety: runs on a connection used by the calling thread only, inside the remote-apply
// context of its transaction.
#pragma once

#include <cstdint>
#include <vector>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"
#include "daemon/core/publication/adopt/scope.h"
#include "daemon/core/publication/manifest/committed.h"

namespace pelk::adopt {

struct ListedBlock {
  int64_t idx = 0;
  int64_t byte_offset = 0;
  manifest::Hash hash{};
  bool operator==(const ListedBlock&) const = default;
};

// The row's block map in idx order.
index::IndexResult<std::vector<ListedBlock>> block_list(sql::Conn& conn, int64_t id);
// Whether the row's block map is the manifest's, block for block.
index::IndexResult<bool> same_map(sql::Conn& conn, int64_t id, const manifest::CommittedRow& row);

// A block already located keeps its location when that lies in one of this Mac's committed packs,
// when another live file or a staging session uses the block, or when its bytes still wait to be
// uploaded from here. Old blocks nothing holds any more lose their upload obligation.
index::IndexResult<void> content(sql::Conn& conn, const ApplyScope& scope, int64_t id,
                                 const manifest::CommittedRow& row);

// The row's streams ordered by name.
index::IndexResult<std::vector<manifest::Stream>> local_streams(sql::Conn& conn, int64_t id);
// Replaces the row's streams with the manifest's when they differ.
index::IndexResult<void> streams(sql::Conn& conn, int64_t id, const std::vector<manifest::Stream>& wanted);

}  // namespace pelk::adopt
