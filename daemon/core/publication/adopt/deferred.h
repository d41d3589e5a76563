// Reading the changes whose adoption had to wait (table remote_ahead), oldest feed position first.
// Only a change's key is kept there, never its manifest: a retry fetches and verifies it again.
//
// Thread-safety: runs on a connection used by the calling thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"
#include "daemon/core/publication/adopt/source.h"

namespace pelk::adopt {

struct Deferred {
  Change change;                      // a kind of "tombstone" reads as a tombstone, any other as live
  std::string reason;                 // "pending", "parent" or "cycle"
  std::optional<std::string> parent;  // the manifest's folder key; absent when none was in hand
  bool operator==(const Deferred&) const = default;
};

// Every deferred change, by seq.
index::IndexResult<std::vector<Deferred>> deferred(sql::Conn& conn);

}  // namespace pelk::adopt
