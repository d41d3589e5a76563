#include "daemon/core/index/search/setup.h"

namespace pelk::search {

index::IndexResult<void> install(sql::Conn&) { return {}; }

}  // namespace pelk::search
