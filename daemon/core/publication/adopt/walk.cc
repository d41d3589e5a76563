/*
 * Takes in the heads of the drive's files page by page, then lets the feed resume from one
 * position. In walk(), begin_walk() marks the walk, apply_heads() runs once for each page, and
 * finish_walk() sets the cursor and clears the mark. They share state through the single row of
 * feed_cursor, not in memory, so a walk that halts midway stays marked and starts over from the
 * first page. The heads_seen table, emptied at the start, tells finish_walk() what the authority
 * still holds.
 */
#include "daemon/core/publication/adopt/walk.h"

#include <algorithm>

#include "daemon/core/index/retain/retain.h"
#include "daemon/core/index/uploads/uploads.h"
#include "daemon/core/publication/adopt/apply_batch.h"
#include "daemon/core/publication/adopt/as_remote.h"
#include "daemon/core/publication/adopt/cursor.h"
#include "daemon/core/publication/adopt/in_budget.h"
#include "daemon/core/publication/adopt/lookups.h"
#include "daemon/core/publication/adopt/retry_pass.h"
#include "daemon/core/publication/adopt/state.h"
#include "platform/log.h"

namespace pelk::adopt {

using index::IndexResult;

namespace {

// Empty means no row but id 0, the root.
IndexResult<bool> index_empty(sql::Conn& conn) {
  PELK_ASSIGN(auto empty, conn.query_int("SELECT NOT EXISTS (SELECT 1 FROM files WHERE id <> 0)"));
  return empty.value_or(1) != 0;
}

template <class... A>
IndexResult<std::vector<std::string>> keys(sql::Conn& conn, std::string_view q, const A&... args) {
  // Reads every key before returning, so a caller can change the table it selected from with no
  // statement still open on it.
  PELK_ASSIGN(sql::Stmt s, conn.prepare(q));
  s.bind_all(args...);
  std::vector<std::string> out;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    out.push_back(s.text(0));
  }
  return out;
}

struct Resync {
  uint64_t owed = 0;
  uint64_t resent = 0;
};

// After a restore: this Mac's publications the authority no longer holds go out again as new, and
// ops sent under an older incarnation are sent again as new ops.
IndexResult<Resync> resync(sql::Conn& conn, uint64_t incarnation) {
  Resync out;
  // Published from here but not among the walk's heads. This needs heads_seen complete, so
  // finish_walk() empties it only afterwards.
  PELK_ASSIGN(std::vector<std::string> lost,
              keys(conn,
                   "SELECT public_id FROM publication WHERE version > 0 AND public_id NOT IN (SELECT public_id FROM "
                   "heads_seen)"));
  for (const std::string& key : lost) {
    // Version 0 takes the row out of the query above, so a later resync does not pick it again
    // unless it has been published anew.
    PELK_TRY(conn.run("UPDATE publication SET version = 0, manifest_key = NULL, conflict = NULL, seq = NULL, "
                      "first_seq = NULL, digest = NULL, adopted_generation = NULL, base_streams = NULL "
                      "WHERE public_id = ?1",
                      key));
    PELK_TRY(conn.run("DELETE FROM publication_lost WHERE public_id = ?1", key));
    PELK_ASSIGN(std::optional<int64_t> id, live_id(conn, key));
    if (id) {
      PELK_ASSIGN(bool listing, index::uploads::is_listing(conn, *id));
      if (!listing) PELK_TRY(conn.run("INSERT OR IGNORE INTO temp.owe (id) VALUES (?1)", *id));
    }
    ++out.owed;
  }
  PELK_ASSIGN(std::vector<std::string> stale,
              keys(conn, "SELECT public_id FROM publication_pending WHERE incarnation <> ?1",
                   static_cast<int64_t>(incarnation)));
  for (const std::string& key : stale) {
    PELK_TRY(conn.run("DELETE FROM publication_pending WHERE public_id = ?1", key));
    PELK_ASSIGN(std::optional<int64_t> id, live_id(conn, key));
    // The old op is dropped either way. With a live id the file is owed by that id; without one
    // only its public id is left to name it, and that goes to mine().
    if (id)
      PELK_TRY(owe(conn, *id));
    else
      PELK_TRY(mine(conn, key));
    ++out.resent;
  }
  // Remembers the incarnation converged under; apply_heads() falls back on it when the cursor has
  // none.
  PELK_TRY(conn.run("INSERT INTO publication_fence (only, incarnation) VALUES (0, ?1) "
                    "ON CONFLICT(only) DO UPDATE SET incarnation = excluded.incarnation",
                    static_cast<int64_t>(incarnation)));
  return out;
}

}  // namespace

std::string refused_head_line(const Refused& head) {
  return "pelkos-core: the head of " + head.public_id + " at version " + std::to_string(head.version) + " (feed seq " +
         std::to_string(head.seq) + ") is REFUSED: " + head.reason +
         ". The walk goes on without it: the drive is built from its other heads, and this file is taken in once a "
         "version of it verifies";
}

AdoptResult<void> begin_walk(sql::Conn& conn, const std::string& as_of) {
  PELK_ASSIGN(CursorAt at, parse_cursor(as_of));
  PELK_ASSIGN(bool cold, index_empty(conn));
  PELK_TRY(conn.begin());
  auto body = [&]() -> IndexResult<void> {
    // The right-hand sides read the row as it was before the update, so walking = 1 in the first
    // CASE means an unfinished walk, whose cold is kept even though the index now has rows.
    // Example for the last CASE: a cursor at incarnation 3, seq 900 and a walk as of incarnation
    // 3, seq 850 stores incarnation 0, which no longer equals 3, so finish_walk() runs the resync.
    PELK_TRY(conn.run("INSERT INTO feed_cursor (only, walking, cold, refused, walk_as_of) VALUES (0, 1, ?1, 0, ?2) "
                      "ON CONFLICT(only) DO UPDATE SET cold = CASE WHEN walking = 1 THEN cold ELSE excluded.cold END, "
                      "walking = 1, refused = 0, walk_as_of = excluded.walk_as_of, "
                      "incarnation = CASE WHEN incarnation = ?3 AND seq > ?4 THEN ?5 ELSE incarnation END",
                      static_cast<int64_t>(cold ? 1 : 0), as_of, static_cast<int64_t>(at.incarnation),
                      static_cast<int64_t>(at.seq), static_cast<int64_t>(0)));
    // Heads seen by an unfinished walk must not count in this one: a head gone since then would
    // look held and not be owed again.
    PELK_TRY(conn.run("DELETE FROM heads_seen"));
    PELK_TRY(conn.run("DELETE FROM remote_ahead"));
    PELK_TRY(conn.commit());
    return {};
  };
  // A failure of any statement in body, the commit included, comes out here, so one rollback
  // covers them all.
  auto done = body();
  if (!done.ok()) {
    conn.rollback();
    return Err(AdoptError(std::move(done).error()));
  }
  return {};
}

AdoptResult<Applied> apply_heads(sql::Conn& conn, const Identity& identity, const Heads& page, const Fetcher& fetcher) {
  PELK_ASSIGN(State now, state(conn));
  if (!now.walking || !now.walk_as_of) return Err(AdoptError(AdoptError::Walking{false}));
  PELK_ASSIGN(auto published, conn.query_int("SELECT EXISTS (SELECT 1 FROM publication WHERE version > 0)"));
  PELK_ASSIGN(auto fence, conn.query_int("SELECT incarnation FROM publication_fence WHERE only = 0"));
  PELK_ASSIGN(CursorAt at, parse_cursor(*now.walk_as_of));
  const uint64_t fenced = fence ? static_cast<uint64_t>(*fence) : 1;
  // With a stored incarnation, any difference from the walk's is a restore. Without one, something
  // must have been published: a published row, no fence (taken as 1) and a walk at incarnation 2
  // give true, while an index that published nothing gives false.
  const bool restored = now.incarnation ? *now.incarnation != at.incarnation
                                        : (published.value_or(0) != 0 && at.incarnation != fenced);

  std::vector<Change> heads = page.heads;
  // Lowest seq first; heads of equal seq keep the page's order. The page is const, so a copy is
  // sorted.
  std::stable_sort(heads.begin(), heads.end(), [](const Change& a, const Change& b) { return a.seq < b.seq; });
  const ApplyScope scope{identity, true, restored, false};
  PELK_ASSIGN(Applied total, in_budget(conn, scope, heads, fetcher, CursorMove{}));
  // Said once the batches that passed over them are committed; a walk that runs again says them again.
  for (const Refused& head : total.refused_heads) log_line(refused_head_line(head));
  PELK_ASSIGN(Applied retried, retry_pass(conn, scope, fetcher));
  add(total, retried);
  return total;
}

AdoptResult<void> finish_walk(sql::Conn& conn) {
  PELK_ASSIGN(State now, state(conn));
  if (!now.walking) return Err(AdoptError(AdoptError::Walking{false}));
  if (now.refused) return Err(AdoptError(AdoptError::WalkRefused{}));
  if (!now.walk_as_of) return Err(AdoptError(AdoptError::Walking{false}));
  PELK_ASSIGN(CursorAt at, parse_cursor(*now.walk_as_of));

  PELK_ASSIGN(Resync done, retain::full(conn, kApplyLabel, [&](sql::Conn& k) -> IndexResult<Resync> {
                return outbox::as_remote(k, [&](sql::Conn& in) -> IndexResult<Resync> {
                  Resync r;
                  // True also when no incarnation is stored, as an empty optional equals no
                  // number, so a first walk goes through resync() and gets its fence row too.
                  if (now.incarnation != at.incarnation) {
                    PELK_ASSIGN(r, resync(in, at.incarnation));
                  }
                  PELK_TRY(set_cursor(in, at.incarnation, at.seq));
                  PELK_TRY(in.run("UPDATE feed_cursor SET walking = 0, cold = 0, refused = 0, walk_as_of = NULL "
                                  "WHERE only = 0"));
                  PELK_TRY(in.run("INSERT INTO walk_report (only, incarnation) VALUES (0, ?1) "
                                  "ON CONFLICT(only) DO UPDATE SET incarnation = excluded.incarnation",
                                  static_cast<int64_t>(at.incarnation)));
                  // Comes after resync(), which reads this table.
                  PELK_TRY(in.run("DELETE FROM heads_seen"));
                  return r;
                });
              }));
  if (done.owed + done.resent > 0) {
    log_line("pelkos-core: resync at incarnation " + std::to_string(at.incarnation) + " done: " +
             std::to_string(done.owed) +
             " publication(s) the restored authority does not hold are owed again at version 0, and " +
             std::to_string(done.resent) + " op(s) sent before the restore will go out again as new ops");
  }
  return {};
}

AdoptResult<std::optional<Halt>> walk(sql::Conn& conn, const Identity& identity, Source& source,
                                      const Fetcher& fetcher, std::vector<std::string>& walks, Applied& totals,
                                      const std::string& reason) {
  auto first = source.heads(std::nullopt);
  // Nothing is marked yet, so a feed that fails here leaves the index as it was and adds no reason
  // to walks.
  if (!first.ok()) return std::optional<Halt>(Halt{Halt::Feed{first.error().fault, first.error().message}});
  Heads page = std::move(first).value();
  PELK_TRY(begin_walk(conn, page.as_of));
  walks.push_back(reason);
  while (true) {
    auto applied = apply_heads(conn, identity, page, fetcher);
    if (!applied.ok()) {
      // A manifest that could not be fetched halts the walk; any other failure goes to the caller
      // as an error.
      if (const auto* f = applied.error().as<AdoptError::Fetch>()) {
        return std::optional<Halt>(Halt{Halt::Fetch{"the manifest of " + f->public_id + " v" +
                                                    std::to_string(f->version) + ": " + f->reason}});
      }
      return Err(std::move(applied).error());
    }
    // Added before the check for a halt, so what the page did apply is counted even when the walk
    // stops here.
    add(totals, *applied);
    if (applied->refused) return std::optional<Halt>(Halt{Halt::Refused{*applied->refused}});
    if (!page.next) break;
    auto after = source.heads(page.next);
    // The walk stays marked as running, since finish_walk() is not reached.
    if (!after.ok()) return std::optional<Halt>(Halt{Halt::Feed{after.error().fault, after.error().message}});
    page = std::move(after).value();
  }
  PELK_TRY(finish_walk(conn));
  return std::optional<Halt>();
}

AdoptResult<bool> mount_ready(sql::Conn& conn) {
  PELK_ASSIGN(State now, state(conn));
  // The stored cold decides, not the rows present now, so a restarted first walk still blocks
  // mounting although part of the drive is already in.
  if (now.walking && now.cold) return false;
  if (now.cursor) return true;
  PELK_ASSIGN(bool empty, index_empty(conn));
  return !empty;
}

}  // namespace pelk::adopt
