/*
 * Scans the live names for those Windows cannot carry and returns how many there are, along with
 * the first of them by id, up to a limit, and their paths.
 */
#include "daemon/core/index/winnames/names_to_fix.h"

#include "daemon/core/index/index.h"
#include "daemon/core/index/paths.h"
#include "daemon/core/index/winnames/problem.h"

namespace pelk::index {

IndexResult<std::pair<uint64_t, std::vector<winnames::NameToFix>>> Index::names_to_fix(uint64_t limit) {
  uint64_t total = 0;
  std::vector<winnames::NameToFix> kept;
  {
    PELK_ASSIGN(sql::Stmt s, conn_.cached("SELECT id, parent, name, dir FROM files WHERE displaced IS NULL "
                                          "AND id != ?1 ORDER BY id"));
    s.bind(1, int64_t{0});
    while (true) {
      PELK_ASSIGN(bool row, s.step());
      if (!row) break;
      std::string name = s.text(2);
      if (!winname::problem(name)) continue;
      ++total;
      // The count goes on past the limit, so a limit of 0 gives the total alone.
      if (kept.size() < limit) kept.push_back(winnames::NameToFix{name, "", s.int64(0), s.int64(1), s.int64(3) != 0});
    }
  }
  // Paths are looked up only for the names kept, after the scan's statement has gone out of scope.
  // A failed lookup leaves the path empty and the call still succeeds.
  for (auto& n : kept) {
    auto path = path_of_id(conn_, n.id);
    n.path = path && path->has_value() ? **path : std::string();
  }
  return std::make_pair(total, std::move(kept));
}

}  // namespace pelk::index
