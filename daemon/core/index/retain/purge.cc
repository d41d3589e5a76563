// Purging on the handle: a top-level retained item leaves the index for good with its whole
// subtree, in one full-durability transaction.
#include "daemon/core/index/retain/retain.h"
#include "daemon/core/index/retain/subtree.h"
#include "daemon/core/index/retain_ops.h"

namespace pelk::index {

IndexResult<std::optional<std::pair<std::string, uint64_t>>> RetainOps::purge(int64_t id) {
  using Purged = std::optional<std::pair<std::string, uint64_t>>;
  return retain::full(conn_, "a purge", [&](sql::Conn& c) -> IndexResult<Purged> {
    PELK_ASSIGN(auto path, c.query_text("SELECT path FROM retained WHERE id = ?1 AND top IS NULL", id));
    if (!path) return Purged();
    PELK_ASSIGN(uint64_t removed, retain::drop_subtree(c, id));
    return Purged(std::pair<std::string, uint64_t>(std::move(*path), removed));
  });
}

}  // namespace pelk::index
