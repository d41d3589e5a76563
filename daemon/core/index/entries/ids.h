// Item ids that are never handed out twice, and the folders along a path. Both work inside the
// caller's write transaction: reading the watermark and raising it are two statements.
//
// Thread-safety: functions take a connection used by the calling thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::index {

// A new item id, above every id in files and every id handed out before (the ids watermark).
IndexResult<int64_t> next_file_id(sql::Conn& conn);

// Walks the components from the root, making each missing folder; answers the deepest folder's
// id. A component naming a live file fails with NotADirectory (drive_path).
IndexResult<int64_t> make_dirs(sql::Conn& conn, const std::vector<std::string>& parts, std::string_view drive_path);

}  // namespace pelk::index
