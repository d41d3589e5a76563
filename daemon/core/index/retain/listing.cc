// The read side of retention on the handle: the trash listing, the versions of a file, where a
// retained item came from, and whether a file was renamed aside a moment ago. Nothing here writes.
#include <algorithm>
#include <string>

#include "daemon/core/index/entries/guards.h"
#include "daemon/core/index/key.h"
#include "daemon/core/index/paths.h"
#include "daemon/core/index/retain/listing.h"
#include "daemon/core/index/retain/save_link.h"
#include "daemon/core/index/retain_ops.h"

namespace pelk::index {

IndexResult<std::vector<retain::Retained>> RetainOps::retained(std::string_view filter) {
  PELK_TRY(components(filter));
  // Below the filter means a stored path beginning with the filter and "/": with binary text
  // comparison those are exactly the paths from filter + "/" up to, not including, filter + "0"
  // ("0" is the byte after "/").
  //
  // A generation is carried when the chain of what replaced it reaches a file that is still kept:
  // a live one, or a retained one that nothing replaced (a deleted file, or one inside a deleted
  // folder), whose restore brings the chain back with it. The walk goes down from those files, one
  // replaced_by step at a time through its index, so a long chain of autosaves costs one pass; a
  // chain whose head was purged carries nothing.
  PELK_ASSIGN(sql::Stmt s, conn_.prepare(R"sql(
WITH RECURSIVE carried(id) AS (
  SELECT r.id FROM retained r JOIN files h ON h.id = r.replaced_by LEFT JOIN retained hr ON hr.id = h.id
  WHERE r.top IS NULL AND hr.replaced_by IS NULL
  UNION
  SELECT r.id FROM retained r JOIN carried c ON r.replaced_by = c.id WHERE r.top IS NULL)
SELECT r.id, r.path, f.dir, r.reason, r.actor, r.at, r.expires, r.replaced_by, r.conflict, r.copy,
       CASE WHEN f.dir != 0
            THEN COALESCE((SELECT SUM(d.size) FROM retained rd JOIN files d ON d.id = rd.id
                           WHERE rd.top = r.id AND d.dir = 0), 0)
            ELSE f.size END,
       r.epoch,
       r.reason IN (?2, ?3) AND r.id IN (SELECT id FROM carried)
FROM retained r JOIN files f ON f.id = r.id
WHERE r.top IS NULL AND (?1 = '/' OR r.path = ?1 OR (r.path >= ?1 || '/' AND r.path < ?1 || '0'))
ORDER BY r.epoch DESC, r.at DESC, r.id DESC
)sql"));
  s.bind(1, filter)
      .bind(2, static_cast<int64_t>(retain::RetainReason::Replaced))
      .bind(3, static_cast<int64_t>(retain::RetainReason::SavedOver));
  std::vector<retain::Retained> items;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    retain::Retained item;
    item.id = s.int64(0);
    item.path = s.text(1);
    item.is_folder = s.int64(2) != 0;
    item.reason = retain::reason_from(s.int64(3));
    item.actor = s.text(4);
    item.at = s.int64(5);
    item.expires = s.int64(6);
    item.replaced_by = s.opt_int64(7);
    item.conflict = s.int64(8) != 0;
    item.copy = s.opt_int64(9);
    item.size = s.int64(10);
    item.epoch = s.int64(11);
    item.saved_version = s.int64(12) != 0;
    items.push_back(std::move(item));
  }
  s = sql::Stmt();
  if (items.empty()) return items;
  PELK_ASSIGN(auto held, retain::held_by_group(conn_));
  for (retain::Retained& item : items) {
    if (auto it = held.find(item.id); it != held.end()) item.holds = it->second;
  }
  return items;
}

IndexResult<std::optional<std::vector<retain::Version>>> RetainOps::versions(std::string_view path) {
  using Listing = std::optional<std::vector<retain::Version>>;
  PELK_TRY(components(path));
  auto found = resolve(conn_, path);
  if (!found) {
    // A path that runs through a file names nothing.
    if (found.error().is<IndexError::NotADirectory>()) return Listing();
    return Err(std::move(found).error());
  }
  if (!*found) return Listing();
  if ((*found)->dir) return Err(IndexError::IsADirectory{std::string(path)});

  // The chain of generations, walked back from the live file one replaced_by step at a time; the
  // union makes a loop in the chain end the walk. A generation past its window is still walked
  // through, so the older ones behind it stay listed, but it is not listed itself. The order is the
  // retention sequence, never the wall-clock `at`, which can step backwards.
  int64_t live = (*found)->id;
  PELK_ASSIGN(sql::Stmt s, conn_.prepare(R"sql(
WITH RECURSIVE chain(id) AS (
  SELECT ?1
  UNION
  SELECT r.id FROM retained r JOIN chain ON r.replaced_by = chain.id WHERE r.top IS NULL)
SELECT f.id, f.size, f.mtime, r.at, r.expires, r.actor
FROM chain JOIN files f ON f.id = chain.id LEFT JOIN retained r ON r.id = chain.id AND r.top IS NULL
WHERE chain.id = ?1 OR r.expires > ?2
ORDER BY chain.id = ?1 DESC, r.epoch DESC, f.id DESC
)sql"));
  s.bind(1, live).bind(2, now_millis() / 1000);
  std::vector<retain::Version> out;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    retain::Version v;
    v.id = s.int64(0);
    v.size = s.int64(1);
    v.written = s.int64(2);
    v.current = v.id == live;
    if (!v.current) {
      v.displaced = s.int64(3);
      v.expires = s.int64(4);
      v.actor = s.text(5);
    }
    out.push_back(std::move(v));
  }
  return Listing(std::move(out));
}

IndexResult<std::optional<std::pair<std::string, std::optional<int64_t>>>> RetainOps::retained_origin(int64_t id) {
  using Origin = std::pair<std::string, std::optional<int64_t>>;
  PELK_ASSIGN(sql::Stmt s, conn_.prepare("SELECT r.path, COALESCE(r.replaced_by, t.replaced_by) FROM retained r "
                                         "LEFT JOIN retained t ON t.id = r.top WHERE r.id = ?1"));
  s.bind(1, id);
  PELK_ASSIGN(bool row, s.step());
  if (!row) return std::optional<Origin>();
  return std::optional<Origin>(Origin(s.text(0), s.opt_int64(1)));
}

IndexResult<bool> RetainOps::renamed_aside(int64_t id) {
  int64_t now = now_millis();
  int64_t since = std::max<int64_t>(0, now - retain::SAVE_LINK_MS);
  PELK_ASSIGN(auto aside, conn_.query_int("SELECT EXISTS (SELECT 1 FROM held_aside WHERE id = ?1 "
                                          "AND at BETWEEN ?2 AND ?3)",
                                          id, since, now));
  return aside.value_or(0) != 0;
}

}  // namespace pelk::index
