// Same-named folders made on two Macs become one: the folder published first in the drive's feed
// stays, the other's key becomes an alias of it for good (children published under the lost key
// land in the kept folder), its children move across, and its row is retained as "merged". Children
// that meet same-named ones merge the same way, level by level; two files of one name are told
// apart by a conflict-copy name, the later one renamed.
//
// Thread-safety: runs on a connection used by the calling thread only, inside the remote-apply
// context of its transaction.
#pragma once

#include <cstdint>
#include <string_view>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"
#include "daemon/core/publication/adopt/install.h"
#include "daemon/core/publication/adopt/scope.h"
#include "daemon/core/publication/adopt/source.h"
#include "daemon/core/publication/manifest/committed.h"

namespace pelk::adopt {

// Makes `loser` resolve to `canonical`. When the lost folder was this Mac's, its key is kept for
// this Mac's tombstone, which the outbox sends once the application orphans it.
index::IndexResult<void> alias(sql::Conn& conn, std::string_view loser, std::string_view canonical, bool mine);

// Moves every live child of folder `from` into folder `into`, merging or renaming where a child's
// name is taken there; with `owe`, the moved children are owed (this Mac republishes them).
index::IndexResult<void> adopt_children(sql::Conn& conn, const ApplyScope& scope, int64_t from, int64_t into,
                                        bool owe);

// Installs the incoming folder `row` against live folder `occupant` of the same folded name in
// `folder`. `order` is the change's place among first publications; `id` the key's row as for
// `put`; with `owe_written`, a row the incoming folder is written to is owed.
index::IndexResult<void> merge_named(sql::Conn& conn, const ApplyScope& scope, const Change& change,
                                     const manifest::CommittedRow& row, InstallMode mode, int64_t id, int64_t folder,
                                     int64_t occupant, int64_t order, bool owe_written);

}  // namespace pelk::adopt
