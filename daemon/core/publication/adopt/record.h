// Recording another Mac's version as the one this Mac holds for its key: the publication row moves
// to it (any lost race cleared), a deferred copy of it or an older version is done, and a live row
// this Mac does not owe is listed as exactly the published version, so its blocks count as backed.
//
// Thread-safety: runs on a connection used by the calling thread only, inside the remote-apply
// context of its transaction.
#pragma once

#include <cstdint>
#include <optional>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"
#include "daemon/core/publication/adopt/source.h"
#include "daemon/core/publication/manifest/committed.h"

namespace pelk::adopt {

// The feed position of the file's first version as far as the change tells it: its first_seq, or
// for version 1 its own seq.
std::optional<int64_t> first_seq_of(const Change& change);

// `manifest` is the verified row of a live change, none for a tombstone or a change applied
// without its manifest.
index::IndexResult<void> record(sql::Conn& conn, const Change& change, const manifest::CommittedRow* manifest);

}  // namespace pelk::adopt
