// The change journal's reading side. Triggers on files write one ns_changes row per namespace
// change; clients follow it from a cursor (epoch, seq) and relist when their cursor has expired.
//
// Thread-safety: functions take a connection used by the calling thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "daemon/core/index/entries/entry.h"
#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::journal {

// The changes after a cursor. An item without an entry has left the namespace.
struct Page {
  std::vector<std::pair<int64_t, std::optional<index::EntryAt>>> items;
  uint64_t epoch = 0;
  uint64_t seq = 0;
  bool more = false;
};
// The cursor cannot be served: relist, then continue from this anchor.
struct Expired {
  uint64_t epoch = 0;
  uint64_t seq = 0;
};
using Changes = std::variant<Page, Expired>;

// The largest seq ever handed out (trimming never lowers it); 0 before the first change.
index::IndexResult<uint64_t> head(sql::Conn& conn);
// (current epoch, head). A missing ns_epoch row is Db.
index::IndexResult<std::pair<uint64_t, uint64_t>> anchor(sql::Conn& conn);
// The page after (epoch, seq), at most `limit` rows, read in one read transaction of its own.
index::IndexResult<Changes> changes_since(sql::Conn& conn, uint64_t epoch, uint64_t seq, uint64_t limit);

}  // namespace pelk::journal
