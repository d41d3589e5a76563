/*
 * Two paths meet in the `retained` table. On the write side, `writable` asks `write_target` for an
 * existing fork, or has `late_generation` create one and then copies the item's block map and
 * streams into it, filed under the same event as the item. On the save side, `link_save` gathers
 * the rows of that event, hands the deleted row's public id to the taker and materializes the
 * conflicting forks; without such an event it falls back to `slots_left`. The steps are separate
 * statements, so the caller must roll back when one returns an error.
 */
#include "daemon/core/index/retain/save_link.h"

#include <optional>

#include "daemon/core/index/blocks/install.h"
#include "daemon/core/index/entries/ids.h"
#include "daemon/core/index/key.h"
#include "daemon/core/index/names/name_key.h"
#include "daemon/core/index/retain/materialize.h"
#include "daemon/core/index/retain/retain.h"
#include "platform/log.h"

namespace pelk::retain {

using index::IndexError;
using index::IndexResult;

namespace {

// Clamped so the cutoff never goes negative: at 4000 ms it is 0, at 25000 ms it is 15000.
int64_t cutoff_of(int64_t now_ms) { return now_ms < SAVE_LINK_MS ? 0 : now_ms - SAVE_LINK_MS; }

// One row of the deletion being linked, copied out of the query so that `retained` can be updated
// afterwards.
struct DeletedRow {
  int64_t id = 0;
  bool conflict = false;
  bool has_copy = false;
  std::string actor;
  bool dir = false;
};

}  // namespace

// A public id without a publication row matches nothing, which still counts as success.
IndexResult<void> forget_row_generations(sql::Conn& conn, std::string_view public_id) {
  PELK_TRY(conn.run("UPDATE publication SET adopted_generation = NULL, feed_generation = NULL WHERE public_id = ?1",
                    public_id));
  return {};
}

// The directory tests sit in the UPDATE itself, so a folder on either side, or an absent `from`,
// changes no row and the function returns before touching the publication. `from` keeps its id
// too, so both rows then share one identity.
IndexResult<void> inherit_identity(sql::Conn& conn, int64_t from, int64_t to) {
  PELK_TRY(conn.run("UPDATE files SET public_id = (SELECT public_id FROM files WHERE id = ?1) "
                    "WHERE id = ?2 AND dir = 0 AND (SELECT dir FROM files WHERE id = ?1) = 0",
                    from, to));
  if (conn.changes() == 0) return {};
  PELK_ASSIGN(auto key, conn.query_text("SELECT public_id FROM files WHERE id = ?1", to));
  if (key) PELK_TRY(forget_row_generations(conn, *key));
  return {};
}

// A recorded deletion wins over a slot left by a rename; `slots_left` is consulted only when no
// deletion matches. Names are compared by folded key, so "budget.DOCX" finds "Budget.docx".
IndexResult<Copies> link_save(sql::Conn& conn, int64_t folder, std::string_view name, int64_t taker) {
  int64_t now = index::now_millis();
  int64_t cutoff = cutoff_of(now);
  std::string key = names::fold::key(name);

  // Only the newest matching event is linked. Requiring reason 1 (Deleted) and no `replaced_by`
  // also keeps a deletion that was already linked from being linked again.
  PELK_ASSIGN(auto event, conn.query_int("SELECT event FROM retained WHERE top IS NULL AND del_parent = ?1 "
                                         "AND pelk_name_key(del_name) = ?2 AND reason = ?3 AND replaced_by IS NULL "
                                         "AND at >= ?4 ORDER BY event DESC LIMIT 1",
                                         folder, key, int64_t{1}, cutoff));
  if (event) {
    std::vector<DeletedRow> rows;
    {
      // Selects by event, not by name, because late generations carry the event of the item they
      // came from. Epoch order puts the originally deleted row first.
      PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT r.id, r.conflict, r.copy, r.actor, f.dir FROM retained r "
                                            "JOIN files f ON f.id = r.id WHERE r.top IS NULL AND r.event = ?1 "
                                            "AND r.reason = ?2 AND r.replaced_by IS NULL ORDER BY r.epoch"));
      s.bind(1, *event).bind(2, int64_t{1});
      while (true) {
        PELK_ASSIGN(bool row, s.step());
        if (!row) break;
        rows.push_back(DeletedRow{s.int64(0), s.int64(1) != 0, !s.is_null(2), s.text(3), s.int64(4) != 0});
      }
    }
    // The taker continues the first row, the deleted file itself, not one of its later forks.
    if (!rows.empty()) PELK_TRY(inherit_identity(conn, rows.front().id, taker));
    for (const DeletedRow& r : rows) {
      PELK_TRY(conn.run("UPDATE retained SET reason = ?2, replaced_by = ?3 WHERE id = ?1", r.id,
                        static_cast<int64_t>(RetainReason::SavedOver), taker));
    }
    // A late generation (a write that reached the file after it was deleted) is a conflict: it is
    // kept beside the taker, once, under its own writer's label. One whose map a landing is still
    // writing has no content to copy yet, and the save does not wait for a landing it has nothing
    // to do with: that row stays a version of the taker, without a copy.
    Copies copies;
    for (const DeletedRow& r : rows) {
      // A plain delete has no conflict flag and stays just a version; a row whose `copy` is set
      // already has its file.
      if (r.dir || !r.conflict || r.has_copy) continue;
      PELK_ASSIGN(bool landing, index::installing(conn, r.id));
      if (landing) continue;
      // An error here, such as no free copy name, fails the whole link, including the updates
      // already made above.
      PELK_ASSIGN(auto copy, materialize(conn, r.id, folder, name, r.actor));
      copies.push_back(std::move(copy));
    }
    return copies;
  }

  // The file renamed aside must still be a live file and not the taker itself.
  PELK_ASSIGN(auto left, conn.query_int("SELECT s.id FROM slots_left s JOIN files f ON f.id = s.id "
                                        "WHERE s.parent = ?1 AND pelk_name_key(s.name) = ?2 AND s.at >= ?3 "
                                        "AND s.id != ?4 AND f.dir = 0 AND f.displaced IS NULL",
                                        folder, key, cutoff, taker));
  if (!left) return Copies{};
  // Checked before the first write, so a folder taking the name leaves both the identity and the
  // slot for a later file.
  PELK_ASSIGN(auto taker_is_file, conn.query_int("SELECT dir = 0 FROM files WHERE id = ?1", taker));
  if (taker_is_file.value_or(0) == 0) return Copies{};
  PELK_ASSIGN(auto identity, conn.query_text("SELECT public_id FROM files WHERE id = ?1", *left));
  // The renamed file gets a new id first (16 random bytes, 32 hex digits), so two live files never
  // hold the same one. The old id had to be read before this overwrites it.
  PELK_TRY(conn.run("UPDATE files SET public_id = lower(hex(randomblob(16))) WHERE id = ?1", *left));
  PELK_TRY(conn.run("UPDATE files SET public_id = ?2 WHERE id = ?1", taker, identity));
  if (identity) PELK_TRY(forget_row_generations(conn, *identity));
  PELK_TRY(conn.run("INSERT OR REPLACE INTO held_aside (id, at) VALUES (?1, ?2)", *left, now));
  // The slot is used up; otherwise another file taking the name within the window would link to it
  // again.
  PELK_TRY(conn.run("DELETE FROM slots_left WHERE parent = ?1 AND pelk_name_key(name) = ?2", folder, key));
  return Copies{};
}

// Matching `fork_epoch` to the item's present epoch ignores forks made under an earlier retention.
// A live item, or one without a fork, answers its own id.
IndexResult<int64_t> write_target(sql::Conn& conn, int64_t id) {
  PELK_ASSIGN(auto later, conn.query_int("SELECT r.id FROM files o JOIN retained ro ON ro.id = o.id "
                                         "JOIN retained r ON r.fork_of = o.id AND r.fork_epoch = ro.epoch "
                                         "JOIN files rf ON rf.id = r.id "
                                         "WHERE o.id = ?1 AND o.displaced IS NOT NULL AND rf.displaced IS NOT NULL "
                                         "ORDER BY r.epoch DESC LIMIT 1",
                                         id));
  return later.value_or(id);
}

IndexResult<std::string> late_generation(sql::Conn& conn, int64_t item, int64_t new_id, int64_t size,
                                         std::string_view label) {
  PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT path, event, del_parent, del_name FROM retained WHERE id = ?1"));
  s.bind(1, item);
  PELK_ASSIGN(bool row, s.step());
  if (!row) return Err(IndexError::Stale{item, "it is not retained"});
  // The values are copied out and the statement is released before the inserts below.
  std::string path = s.text(0);
  std::optional<int64_t> event = s.opt_int64(1), del_parent = s.opt_int64(2);
  std::optional<std::string> del_name = s.opt_text(3);
  s = sql::Stmt();

  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  int64_t now = index::now_millis();
  // Parent 0 is only a placeholder, as `displaced` keeps the row out of the namespace. It is
  // stored in seconds, while `mtime` is in milliseconds.
  PELK_TRY(conn.run("INSERT INTO files (id, parent, name, dir, size, mtime, displaced) "
                    "VALUES (?1, ?2, ?3, 0, ?4, ?5, ?6)",
                    new_id, int64_t{0}, name, size, now, now / 1000));
  Actor actor;
  actor.label = std::string(label);
  std::optional<Slot> slot;
  // Reusing the item's event, folder and name is what lets `link_save` find this row together with
  // the item. If one of the three is null, no slot is recorded.
  if (event && del_parent && del_name) slot = Slot{*del_parent, *del_name, *event};
  PELK_TRY(retain(conn, new_id, path, false, RetainReason::Deleted, actor, std::nullopt, slot, now));
  PELK_TRY(conn.run("UPDATE retained SET conflict = 1 WHERE id = ?1", new_id));
  return path;
}

// A live file is its own target. For a retained one the caller must write to the returned id,
// which leaves the retained content as it was.
IndexResult<int64_t> writable(sql::Conn& conn, int64_t id, std::string_view label) {
  PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT displaced, size FROM files WHERE id = ?1"));
  s.bind(1, id);
  PELK_ASSIGN(bool row, s.step());
  if (!row) return Err(IndexError::BadPath{"id " + std::to_string(id), "no such file"});
  if (s.is_null(0)) return id;
  int64_t size = s.int64(1);
  s = sql::Stmt();

  PELK_ASSIGN(int64_t target, write_target(conn, id));
  if (target != id) return target;
  // Asked only when a new fork is needed; an existing fork was returned above without this check.
  PELK_TRY(copyable(conn, id));
  PELK_ASSIGN(int64_t fresh, index::next_file_id(conn));
  PELK_TRY(late_generation(conn, id, fresh, size, label));
  // This pair is what `write_target` looks up; without it each further write would create another
  // generation.
  PELK_TRY(conn.run("UPDATE retained SET fork_of = ?2, fork_epoch = (SELECT epoch FROM retained WHERE id = ?2) "
                    "WHERE id = ?1",
                    fresh, id));
  // Copies the map, not the bytes: both rows then refer to the same block hashes until a write
  // changes the fork.
  PELK_TRY(conn.run("INSERT INTO blocks (file_id, idx, byte_offset, hash) SELECT ?1, idx, byte_offset, hash "
                    "FROM blocks WHERE file_id = ?2",
                    fresh, id));
  PELK_TRY(conn.run("INSERT INTO streams (file_id, name, data) SELECT ?1, name, data FROM streams WHERE file_id = ?2",
                    fresh, id));
  log_line("pelkos-core: " + std::string(label) + " reached retained item " + std::to_string(id) +
           "; kept as a new retained generation, item " + std::to_string(fresh) + ", which later writes to it extend");
  return fresh;
}

}  // namespace pelk::retain
