// The slot an item leaves: the folder and name it had. A delete stores its slot with the retained
// row, and a rename within a folder records the slot in slots_left, so that a file taking that name
// within the save-link window continues the file that left it (see save_link.h).
//
// Thread-safety: every function runs inside the caller's transaction on a connection used by the
// calling thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "daemon/core/index/error.h"
#include "daemon/core/index/retain/retain.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::retain {

// The item's folder and name, with a fresh event value from the retention sequence.
index::IndexResult<Slot> slot_of(sql::Conn& conn, int64_t id);

// Records that file `id` left `name` in `folder` at `at_ms` by a rename, and holds it aside: until
// the window passes it may be the backup of a rename-aside save. Prunes slots and holds that have
// aged out of the window.
index::IndexResult<void> leave_slot(sql::Conn& conn, int64_t folder, std::string_view name, int64_t id, int64_t at_ms);

}  // namespace pelk::retain
