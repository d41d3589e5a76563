// The name search's set-up at open: creates or brings up to date the search table and its
// triggers. It runs after the residency triggers and before retention.
#pragma once

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::search {

// Nothing to install yet: the search table arrives with the search itself.
index::IndexResult<void> install(sql::Conn& conn);

}  // namespace pelk::search
