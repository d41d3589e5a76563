// Staged packs become promoted once a publication naming them is accepted: the authority then
// holds them under their committed names, so this Mac no longer keeps them back as its own.
//
// Thread-safety: runs on a connection used by the calling thread only, inside its transaction.
#pragma once

#include <string>
#include <vector>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::outbox {

// Marks promoted every unpromoted staged pack whose key, from its first "/c/" on (without the
// leading "/"), is one of the relative names.
index::IndexResult<void> mark_promoted(sql::Conn& conn, const std::vector<std::string>& names);

}  // namespace pelk::outbox
