// Resolving drive paths and the guards that writers check inside their transactions, on a
// connection so they run inside a caller's transaction.
//
// Thread-safety: functions take a connection used by the calling thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "daemon/core/index/error.h"
#include "daemon/core/index/paths.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::index {

// The node a drive path names, one lookup by name key per component; none when a component is
// missing. Passing through a file fails with NotADirectory (the whole path).
IndexResult<std::optional<Child>> resolve(sql::Conn& conn, std::string_view drive_path);

// Success when the id is a live file at the expected generation; Stale otherwise.
IndexResult<void> live_at(sql::Conn& conn, int64_t id, int64_t expected_generation);

// Success when the id is a live folder; NotADirectory ("id {}") otherwise.
IndexResult<void> live_folder(sql::Conn& conn, int64_t id);

// Whether the row is listed as another Mac's upload in progress: a placeholder with a size and no
// blocks, which nothing may copy.
IndexResult<bool> uploading_elsewhere(sql::Conn& conn, int64_t id);

}  // namespace pelk::index
