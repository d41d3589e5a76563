// The op in flight for a file, read back exactly as it was written, so a resend after a crash is
// the same op.
//
// Thread-safety: runs on a connection used by the calling thread only.
#pragma once

#include <optional>
#include <string_view>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"
#include "daemon/core/publication/outbox/publish.h"

namespace pelk::outbox {

// None when no op is in flight for the public id. A kind other than "tombstone" reads as live.
index::IndexResult<std::optional<PublishRequest>> pending(sql::Conn& conn, std::string_view public_id);

}  // namespace pelk::outbox
