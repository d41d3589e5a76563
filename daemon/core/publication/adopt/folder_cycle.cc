#include "daemon/core/publication/adopt/folder_cycle.h"

#include <string>

#include "daemon/core/index/paths.h"
#include "daemon/core/publication/adopt/as_remote.h"
#include "daemon/core/publication/adopt/copy_beside.h"
#include "daemon/core/publication/adopt/defer.h"
#include "daemon/core/publication/adopt/lookups.h"
#include "platform/log.h"

namespace pelk::adopt {

using index::IndexResult;

namespace {

// A parent chain this long without reaching the root is already broken; it is treated as a loop.
constexpr int kDeepest = 4095;

}  // namespace

IndexResult<std::optional<std::string_view>> check_cycle(sql::Conn& conn, const ApplyScope& scope,
                                                         const Change& change, int64_t moving, int64_t into) {
  using Reason = std::optional<std::string_view>;
  if (into == moving) return Reason(kCycle);
  if (into == 0) return Reason();

  // The folder just below `moving` on the way up from `into`, when `into` lies inside it.
  std::optional<int64_t> below;
  int64_t at = into;
  for (int step = 0; step < kDeepest && !below; ++step) {
    PELK_ASSIGN(auto up, conn.query_int("SELECT parent FROM files WHERE id = ?1", at));
    if (!up || *up == 0) return Reason();
    if (*up == moving) below = at;
    at = *up;
  }
  if (!below) return Reason(kCycle);
  const int64_t y = *below;

  // This Mac holds Y inside the moving folder; whichever move came first in the feed holds.
  PELK_ASSIGN(auto y_key, key_of(conn, y));
  if (y_key) {
    PELK_ASSIGN(auto held, publication(conn, *y_key));
    if (held && held->seq && *held->seq < static_cast<int64_t>(change.seq)) return Reason(kCycle);
  }

  PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT m.parent, t.name FROM files m, files t WHERE m.id = ?1 AND t.id = ?2"));
  s.bind(1, moving).bind(2, y);
  PELK_ASSIGN(bool found, s.step());
  if (!found) return Reason(kCycle);
  const int64_t back_to = s.int64(0);
  const std::string old_name = s.text(1);
  s = sql::Stmt();

  std::string name = old_name;
  PELK_ASSIGN(auto taken, index::child(conn, back_to, old_name));
  if (taken) {
    PELK_ASSIGN(std::string device, owner_device(conn, scope.identity, y));
    PELK_ASSIGN(name, copy_name(conn, back_to, old_name, device));
  }
  PELK_TRY(conn.run("UPDATE files SET parent = ?2, name = ?3 WHERE id = ?1", y, back_to, name));
  PELK_ASSIGN(bool mine, row_mine(conn, scope.identity, y));
  if (mine) PELK_TRY(owe(conn, y));
  log_line("pelkos-core: two Macs moved two folders into each other; the earlier move holds, and " + old_name +
           " goes back out");
  return Reason();
}

}  // namespace pelk::adopt
