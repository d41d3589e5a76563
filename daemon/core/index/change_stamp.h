// ChangeStamp: what moves whenever an index's content may have changed as one connection sees it:
// the commits of every other connection (SQLite's data version), this connection's own changes
// (its count of changed rows) and any change of the schema (its version). Two equal stamps of one connection mean no query on it can answer
// differently between them, so a worker that looks on a cadence can keep its last answers instead
// of asking again when nothing has moved. A change rolled back still moves the stamp: a stamp only
// ever errs towards asking again.
//
// Thread-safety: a plain value; change_stamp uses the handle as any of its operations does.
#pragma once

#include <cstdint>

#include "daemon/core/index/error.h"

namespace pelk::index {

class Index;

struct ChangeStamp {
  int64_t others = 0;  // PRAGMA data_version
  int64_t own = 0;     // sqlite3_total_changes64
  int64_t schema = 0;  // PRAGMA schema_version
  bool operator==(const ChangeStamp&) const = default;
};

// Where `index` stands as its connection sees it now, read in one read transaction.
IndexResult<ChangeStamp> change_stamp(Index& index);

}  // namespace pelk::index
