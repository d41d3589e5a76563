// SharedFlush: the flushes of the index's log, shared by the threads that ask for one at the same
// time (platform/shared_flush.h): savers that commit to the index together pay one flush of its
// log, and a failed flush is the answer of every ticket it covered.
//
// Thread-safety: as platform::SharedFlushOf.
#pragma once

#include "daemon/core/index/sql/sql.h"
#include "platform/shared_flush.h"

namespace pelk::index {

using SharedFlush = platform::SharedFlushOf<sql::SqlError>;

}  // namespace pelk::index
