// Applying the changes an earlier pass deferred, pass after pass while a pass makes progress: an
// applied folder can make a deferred child placeable.
//
// Thread-safety: runs on a connection used by the calling thread only, inside the remote-apply
// context of its transaction.
#pragma once

#include <cstdint>
#include <optional>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"
#include "daemon/core/publication/adopt/apply_batch.h"
#include "daemon/core/publication/adopt/got.h"
#include "daemon/core/publication/adopt/scope.h"

namespace pelk::adopt {

struct Retried {
  uint64_t retried = 0;  // deferred changes applied (recorded or resolved)
  uint64_t stuck = 0;    // deferred changes whose manifest was refused
  std::optional<BatchRefusal> first_stuck;
};

// A live change is applied only with its verified manifest in `fetched`; a refused one is taken out
// of the set and counted stuck; one not fetched, and a live change naming no manifest, wait.
index::IndexResult<Retried> retry(sql::Conn& conn, const ApplyScope& scope, Fetched& fetched);

}  // namespace pelk::adopt
