/*
 * Decides whether a retained item may leave the index and removes it, one item per call. due_after
 * lists candidates, and the class builders pair a SQL condition with its cutoff and path test for
 * callers that list their own. The removing functions do not rely on such a listing: they look the
 * row up again by id and epoch, ask unreleasable whether it must stay, and end in drop_subtree.
 * These steps have to share one transaction, or the row could change between them.
 */
#include "daemon/core/index/retain/expiry.h"

#include <algorithm>
#include <string>

#include "daemon/core/index/retain/autosave.h"
#include "daemon/core/index/retain/subtree.h"

namespace pelk::retain {
namespace {

using index::IndexResult;

constexpr int64_t kDayMs = 86'400'000;
constexpr int64_t kCacheAgeMs = 300'000;

// The item and the rows below it that leave with it: a row retained on its own before its folder
// went keeps its own window.
constexpr const char* kOwnSubtree =
    "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION SELECT f.id FROM files f JOIN sub ON f.parent = sub.id "
    "WHERE f.id <> f.parent AND NOT EXISTS (SELECT 1 FROM retained t WHERE t.id = f.id AND t.top IS NULL)) ";

// Expects the retained row as `r` and the cutoff as ?1; the outer parentheses let callers append
// further terms. The division gives whole hours: a row at 7,300,000 replaced by one at 10,700,000
// can match, as both are in hour 2, but a replacement at 10,800,000 is in hour 3 and the row
// stays.
constexpr std::string_view kRotatedCondition =
    "(r.top IS NULL AND r.reason IN (2, 3) AND r.conflict = 0 AND r.fork_of IS NULL AND r.at <= ?1 "
    "AND (r.path LIKE '%/Adobe Premiere Pro Auto-Save/%' OR r.path LIKE '%/Adobe After Effects Auto-Save/%' "
    "  OR r.path LIKE '%.fcpbundle/%') "
    "AND EXISTS (SELECT 1 FROM files f WHERE f.id = r.id AND f.dir = 0 AND f.displaced IS NOT NULL) "
    "AND EXISTS (SELECT 1 FROM retained n WHERE n.id = r.replaced_by AND n.top IS NULL "
    "  AND n.at / 3600000 = r.at / 3600000) "
    "AND NOT EXISTS (SELECT 1 FROM retained k WHERE k.fork_of = r.id))";

// Tests neither reason nor replacement, so a cache file goes however it came to be retained.
// Folders do not match and wait for their window.
constexpr std::string_view kCacheCondition =
    "(r.top IS NULL AND r.at <= ?1 AND r.path LIKE '%/Disk Cache - %.noindex/%' "
    "AND EXISTS (SELECT 1 FROM files f WHERE f.id = r.id AND f.dir = 0 AND f.displaced IS NOT NULL))";

// Takes rows outside any replacement chain. The reasons exclude those of the rotated class, so no
// row is in both.
constexpr std::string_view kDeletedCondition =
    "(r.top IS NULL AND r.reason NOT IN (2, 3, 4) AND r.replaced_by IS NULL AND r.conflict = 0 "
    "AND r.fork_of IS NULL AND r.at <= ?1 "
    "AND (r.path LIKE '%/Adobe Premiere Pro Auto-Save/%' OR r.path LIKE '%/Adobe After Effects Auto-Save/%') "
    "AND EXISTS (SELECT 1 FROM files f WHERE f.id = r.id AND f.dir = 0 AND f.displaced IS NOT NULL) "
    "AND NOT EXISTS (SELECT 1 FROM retained k WHERE k.fork_of = r.id) "
    "AND NOT EXISTS (SELECT 1 FROM retained p WHERE p.replaced_by = r.id))";

// Turns seconds into milliseconds. At 100,000 s, an age of one day gives 13,600,000; at 1,000 s
// the difference is negative and becomes 0.
int64_t cutoff(int64_t now_secs, int64_t age_ms) { return std::max<int64_t>(0, now_secs * 1000 - age_ms); }

Turn gone() { return Turn{Turn::Kind::Gone, {}}; }
Turn held(std::string reason) { return Turn{Turn::Kind::Held, std::move(reason)}; }
Turn removed() { return Turn{Turn::Kind::Removed, {}}; }

struct Stamped {
  std::string path;
  int64_t at = 0;
};

// A row of the class again, as (path, at), if it is still the same retention.
IndexResult<std::optional<Stamped>> reread(sql::Conn& conn, const Rotated& row, const EarlyClass& early) {
  PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT r.path, r.at FROM retained r WHERE r.id = ?2 AND r.epoch = ?3 AND " +
                                        std::string(early.condition)));
  s.bind_all(early.cutoff_ms, row.id, row.epoch);
  PELK_ASSIGN(bool found, s.step());
  if (!found) return std::optional<Stamped>{};
  return std::optional<Stamped>{Stamped{s.text(0), s.int64(1)}};
}

}  // namespace

// Both queries walk down through `parent`; UNION drops ids already seen, so the walk ends. One
// location that counts is enough for a block: a second one in a claimed pack does not hold the
// item. An item without blocks or streams passes.
IndexResult<std::optional<std::string>> unreleasable(sql::Conn& conn, int64_t item) {
  // A location in a pack being claimed or in a pack not yet promoted may vanish with that pack, so it
  // does not count as the block being on the backend.
  PELK_ASSIGN(auto unshipped,
              conn.query_int(std::string(kOwnSubtree) +
                                 "SELECT EXISTS (SELECT 1 FROM blocks b JOIN sub ON b.file_id = sub.id WHERE "
                                 "EXISTS (SELECT 1 FROM objects o WHERE o.hash = b.hash AND o.dirty_seq IS NOT NULL) "
                                 "OR NOT EXISTS (SELECT 1 FROM locations l WHERE l.hash = b.hash "
                                 "AND NOT EXISTS (SELECT 1 FROM payload_claims c WHERE c.okey = l.okey) "
                                 "AND NOT EXISTS (SELECT 1 FROM staged_packs p WHERE p.okey = l.okey "
                                 "AND p.promoted = 0)))",
                             item));
  if (unshipped.value_or(0) != 0) return std::optional<std::string>{kBytesNotOnBackend};
  PELK_ASSIGN(auto streams, conn.query_int(std::string(kOwnSubtree) +
                                               "SELECT EXISTS (SELECT 1 FROM streams s JOIN sub ON s.file_id = sub.id)",
                                           item));
  if (streams.value_or(0) != 0) return std::optional<std::string>{kHasStreams};
  return std::optional<std::string>{};
}

// The id breaks ties: after (500, 7) come (500, 9) and then (501, 2), so items that end in the
// same second are not lost at a page edge. `expires` is in seconds, unlike `at`.
IndexResult<std::vector<DueItem>> due_after(sql::Conn& conn, int64_t now_secs, int64_t after_expires,
                                            int64_t after_id) {
  PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT id, epoch, path, expires FROM retained "
                                        "WHERE top IS NULL AND expires <= ?1 AND (expires, id) > (?2, ?3) "
                                        "ORDER BY expires, id LIMIT ?4"));
  s.bind_all(now_secs, after_expires, after_id, kExpiryPage);
  std::vector<DueItem> page;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    page.push_back(DueItem{s.int64(0), s.int64(1), s.text(2), s.int64(3)});
  }
  return page;
}

IndexResult<Turn> expire_due(sql::Conn& conn, const DueItem& item, int64_t now_secs) {
  PELK_ASSIGN(auto expires, conn.query_int("SELECT r.expires FROM retained r JOIN files f ON f.id = r.id "
                                           "WHERE r.id = ?1 AND r.epoch = ?2 AND r.top IS NULL "
                                           "AND f.displaced IS NOT NULL",
                                           item.id, item.epoch));
  // Compares with the expiry stored now, not the one in `item`. An item is due from that very
  // second, matching the `<=` in due_after.
  if (!expires || now_secs < *expires) return gone();
  PELK_ASSIGN(auto reason, unreleasable(conn, item.id));
  if (reason) return held(std::move(*reason));
  PELK_TRY(drop_subtree(conn, item.id));
  return removed();
}

// The cutoff is fixed here, so a listing and the decisions that follow it with the same EarlyClass
// apply one age limit, however long the pass takes.
EarlyClass rotated_generations(int64_t now_secs) {
  return EarlyClass{kRotatedCondition, kDayMs, cutoff(now_secs, kDayMs), &is_autosave_path};
}

EarlyClass application_caches(int64_t now_secs) {
  return EarlyClass{kCacheCondition, kCacheAgeMs, cutoff(now_secs, kCacheAgeMs), &is_app_cache_path};
}

EarlyClass deleted_autosaves(int64_t now_secs) {
  return EarlyClass{kDeletedCondition, kDayMs, cutoff(now_secs, kDayMs), &is_rotation};
}

IndexResult<Turn> drop_generation(sql::Conn& conn, int64_t id, int64_t epoch, const EarlyClass& early) {
  PELK_ASSIGN(auto path, conn.query_text("SELECT r.path FROM retained r WHERE r.id = ?2 AND r.epoch = ?3 AND " +
                                             std::string(early.condition),
                                         early.cutoff_ms, id, epoch));
  if (!path || !early.path_check(*path)) return gone();
  PELK_ASSIGN(auto reason, unreleasable(conn, id));
  if (reason) return held(std::move(*reason));
  // The versions it stood between stay one chain.
  PELK_TRY(conn.run("UPDATE retained SET replaced_by = (SELECT r.replaced_by FROM retained r WHERE r.id = ?1) "
                    "WHERE replaced_by = ?1 AND top IS NULL",
                    id));
  // Has to follow the relinking, whose subquery still reads this row. If A was replaced by B and B
  // by C, dropping B leaves A replaced by C.
  PELK_TRY(drop_subtree(conn, id));
  return removed();
}

IndexResult<Turn> drop_rotated(sql::Conn& conn, const Rotated& row, const Rotated& keeper, const EarlyClass& deleted) {
  PELK_ASSIGN(auto older, reread(conn, row, deleted));
  // A keeper that was restored or retained anew no longer matches. The older row then stays, as it
  // may be the last one left of its hour.
  PELK_ASSIGN(auto kept, reread(conn, keeper, deleted));
  if (!older || !kept) return gone();
  constexpr int64_t kHourMs = 3'600'000;
  bool same_rotation = autosave_rotation(older->path) == autosave_rotation(kept->path);
  bool same_hour = older->at / kHourMs == kept->at / kHourMs;
  // Repeats the (at, epoch) order of the listing, so at equal times the lower epoch is the older.
  // A row paired with itself is not older and stays.
  bool is_older = older->at < kept->at || (older->at == kept->at && row.epoch < keeper.epoch);
  if (!same_rotation || !same_hour || !is_older) return gone();
  return drop_generation(conn, row.id, row.epoch, deleted);
}

}  // namespace pelk::retain
