// Conflict copies of retained versions: a version that lost the name it was saved under is kept
// beside the winner as an ordinary live file, sharing the version's blocks and streams.
//
// Thread-safety: functions run inside the caller's transaction on a connection used by the calling
// thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::retain {

// Succeeds unless an install is still writing the item's map: its blocks are then the landing's,
// partly written, and a copy would carry the item's size without its content. Refuses with Stale
// (id, "a landing is still writing its map"); the caller comes back once the landing is done.
index::IndexResult<void> copyable(sql::Conn& conn, int64_t id);

// The drive path of `name` inside the folder whose drive path is `folder_path`.
std::string join(std::string_view folder_path, std::string_view name);

// Copies retained item `item` into `folder` under the first free conflict-copy name made from
// `name` and `label`, and records the copy on the item. Answers (copy id, drive path). With every
// copy name taken: BadPath (name, "every conflict-copy name for it is taken"); while a landing
// writes the item's map, the refusal of `copyable`. The tally of copies is the caller's.
index::IndexResult<std::pair<int64_t, std::string>> materialize(sql::Conn& conn, int64_t item, int64_t folder,
                                                               std::string_view name, std::string_view label);

}  // namespace pelk::retain
