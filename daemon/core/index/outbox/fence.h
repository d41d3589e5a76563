// The drive's fencing incarnation: the one the authority last named. Ops are built under it, and
// an op built under an older one is answered "fenced".
//
// Thread-safety: runs on a connection used by the calling thread only.
#pragma once

#include <cstdint>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::outbox {

// The recorded incarnation; 1 on a drive that was never fenced.
index::IndexResult<uint64_t> incarnation(sql::Conn& conn);

}  // namespace pelk::outbox
