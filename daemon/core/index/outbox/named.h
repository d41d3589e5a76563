// How messages name a file of the outbox: its drive path while a live row bears the public id.
//
// Thread-safety: runs on a connection used by the calling thread only.
#pragma once

#include <string>
#include <string_view>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::outbox {

// The drive path of the live file bearing the public id; "(no live file) " and the public id when
// there is none or it has no path.
index::IndexResult<std::string> named(sql::Conn& conn, std::string_view public_id);

}  // namespace pelk::outbox
