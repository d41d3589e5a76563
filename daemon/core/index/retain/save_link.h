// Save links and writes that reach retained items. A file taking a name that a save just left
// (deleted, or renamed aside, within the last SAVE_LINK_MS) continues that file's identity and
// history; a write that reaches a retained item lands on a late generation of it, made once per
// retention and extended by later writes.
//
// Thread-safety: every function runs inside the caller's transaction on a connection used by the
// calling thread only; none opens a transaction of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::retain {

// The save-link window in milliseconds.
inline constexpr int64_t SAVE_LINK_MS = 10000;

// A conflict copy a link made: (id, drive path).
using Copies = std::vector<std::pair<int64_t, std::string>>;

// Links the file that now holds `name` in `folder` to a save that left that name within the window.
// A deleted file's late generations (writes that reached it after the delete) are conflicts: each
// that has no copy yet is kept beside the taker as a conflict copy, and the copies are answered;
// one whose map a landing is still writing gets none.
index::IndexResult<Copies> link_save(sql::Conn& conn, int64_t folder, std::string_view name, int64_t taker);
// B takes A's public id (file to file only); the publication of that id forgets its generations.
index::IndexResult<void> inherit_identity(sql::Conn& conn, int64_t from, int64_t to);
index::IndexResult<void> forget_row_generations(sql::Conn& conn, std::string_view public_id);
// Where a write to the item lands: the newest late generation of its current retention, or itself.
index::IndexResult<int64_t> write_target(sql::Conn& conn, int64_t id);
// The id a write to the item must change, making a late generation when a retained item has none.
// A late generation is a copy of the item: while a landing writes its map, the refusal of
// `copyable` (materialize.h).
index::IndexResult<int64_t> writable(sql::Conn& conn, int64_t id, std::string_view label);
// Creates the displaced row `new_id` as a late generation of retained item `item` and records it as
// retained (always a conflict); answers the item's retained path.
index::IndexResult<std::string> late_generation(sql::Conn& conn, int64_t item, int64_t new_id, int64_t size,
                                                std::string_view label);

}  // namespace pelk::retain
