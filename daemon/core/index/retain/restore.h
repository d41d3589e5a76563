// Restoring retained items: back where they were, as the current content of their file, or into a
// chosen place.
//
// Thread-safety: functions take a connection used by the calling thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::retain {

struct RestoreOutcome {
  // Where the item is after the restore.
  std::string path;
  // The live file the restore displaced, if any.
  std::optional<int64_t> replaced;
};

// Gives the file a new random public id when a live file other than it holds the same one, so an
// item coming back beside the file that continued its identity does not take that identity too.
// Inside the caller's transaction.
index::IndexResult<void> own_identity_if_shared(sql::Conn& conn, int64_t id);

}  // namespace pelk::retain
