// What another Mac's change does to retention besides deleting (retain_remote in retain.h): the
// local version a change overwrites is kept as a version first, and an item the change names again
// comes back from retention.
//
// Thread-safety: every function runs inside the caller's transaction on a connection used by the
// calling thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::retain {

// Keeps live file `id` as it is now as a retained version (same identity and generation) that the
// file replaced; answers the version's id. While an install is still writing the file's map the
// version could not hold its content: the refusal of `copyable` (materialize.h), and the change
// comes back once the landing is done.
index::IndexResult<int64_t> keep_as_version(sql::Conn& conn, int64_t id, std::string_view label);

// Brings `id` back into the namespace as `name` in `folder`. What was retained with it stays
// retained, each item now on its own.
index::IndexResult<void> unretain_remote(sql::Conn& conn, int64_t id, int64_t folder, std::string_view name);

}  // namespace pelk::retain
