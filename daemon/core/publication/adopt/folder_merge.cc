/*
 * Joins two folders that carry the same name into one, the survivor being the one first published
 * in the feed. merge_named weighs the incoming folder against the one in its place and records the
 * loser's key as an alias of the winner's; adopt_children carries the loser's children across and
 * calls itself wherever two child folders meet. The index rows are the only state shared, so the
 * order of the writes matters: a name is freed before another row takes it.
 */
#include "daemon/core/publication/adopt/folder_merge.h"

#include <string>
#include <tuple>
#include <vector>

#include "daemon/core/index/paths.h"
#include "daemon/core/index/retain/retain.h"
#include "daemon/core/publication/adopt/as_remote.h"
#include "daemon/core/publication/adopt/copy_beside.h"
#include "daemon/core/publication/adopt/lookups.h"
#include "daemon/core/publication/adopt/twins.h"
#include "platform/log.h"

namespace pelk::adopt {

using index::IndexResult;

namespace {

// The merged-away folder leaves alone: its children are moved, not retained with it.
IndexResult<void> retain_merged(sql::Conn& conn, int64_t id) {
  return retain::retain_remote(conn, id, false, "merged");
}

IndexResult<std::string> key_or_empty(sql::Conn& conn, int64_t id) {
  PELK_ASSIGN(auto key, key_of(conn, id));
  return key.value_or("");
}

// The update alone owes nothing in the remote-apply context, so a row this Mac must republish is
// owed explicitly.
IndexResult<void> move_into(sql::Conn& conn, int64_t id, int64_t into, const std::string& name, bool owed) {
  PELK_TRY(conn.run("UPDATE files SET parent = ?2, name = ?3 WHERE id = ?1", id, into, name));
  if (owed) PELK_TRY(owe(conn, id));
  return {};
}

void log_merged(std::string_view name, std::string_view kept_key) {
  log_line("pelkos-core: folder " + std::string(name) + " was made on two Macs; merged into the one published first (" +
           std::string(kept_key) + ")");
}

}  // namespace

IndexResult<void> alias(sql::Conn& conn, std::string_view loser, std::string_view canonical, bool mine) {
  PELK_TRY(conn.run("INSERT OR REPLACE INTO folder_alias (loser_public_id, canonical_public_id, mine) "
                    "VALUES (?1, ?2, ?3)",
                    loser, canonical, int64_t{mine ? 1 : 0}));
  // The parameter hides the function of the same name, hence the qualified call.
  if (mine) PELK_TRY(adopt::mine(conn, loser));
  return {};
}

// The displaced test applies to the children and not to `from`, so `from` may already be retained
// when this runs, as it is in the recursion below. `owed` speaks for the rows leaving `from`; one
// already in `into` is owed by its own ownership.
IndexResult<void> adopt_children(sql::Conn& conn, const ApplyScope& scope, int64_t from, int64_t into, bool owed) {
  // Read in full, with the statement closed, before the first write: the loop changes the very
  // parent column the query selects on.
  std::vector<std::tuple<int64_t, std::string, bool>> children;
  {
    PELK_ASSIGN(sql::Stmt s,
                conn.prepare("SELECT id, name, dir FROM files WHERE parent = ?1 AND id <> ?1 AND displaced IS NULL"));
    s.bind(1, from);
    while (true) {
      PELK_ASSIGN(bool row, s.step());
      if (!row) break;
      children.emplace_back(s.int64(0), s.text(1), s.int64(2) != 0);
    }
  }
  for (const auto& [c, name, c_dir] : children) {
    PELK_ASSIGN(auto there, index::child(conn, into, name));
    if (!there) {
      PELK_TRY(move_into(conn, c, into, name, owed));
      continue;
    }
    const int64_t e = there->id;
    // With c at 3 and e at 30, c wins; with both at 9, or with c unpublished, e stays.
    PELK_ASSIGN(auto c_order, order_of(conn, c));
    PELK_ASSIGN(auto e_order, order_of(conn, e));
    // The first published keeps the place; ties and unknown orders go to the one already there.
    const bool c_wins = c_order && (!e_order || *e_order > *c_order);
    PELK_ASSIGN(auto e_dir, conn.query_int("SELECT dir FROM files WHERE id = ?1", e));

    if (c_dir && e_dir.value_or(0) != 0) {
      const int64_t loser = c_wins ? e : c;
      const int64_t winner = c_wins ? c : e;
      PELK_ASSIGN(bool loser_mine, row_mine(conn, scope.identity, loser));
      // Retained before c moves, so two live folders never share the name in `into`. A losing c is
      // not moved at all, only its children are.
      PELK_TRY(retain_merged(conn, loser));
      if (c_wins) {
        PELK_TRY(conn.run("UPDATE files SET parent = ?2 WHERE id = ?1", c, into));
        if (owed) PELK_TRY(owe(conn, c));
      }
      // The loser's ownership is passed down, not `owed`: children of this Mac's lost folder must
      // be republished under the winner.
      PELK_TRY(adopt_children(conn, scope, loser, winner, loser_mine));
      PELK_ASSIGN(std::string loser_key, key_or_empty(conn, loser));
      PELK_ASSIGN(std::string winner_key, key_or_empty(conn, winner));
      PELK_TRY(alias(conn, loser_key, winner_key, loser_mine));
      continue;
    }
    if (c_wins) {
      // The lookup matches folded names, so e may be spelled differently from c; its copy name
      // keeps its own spelling.
      PELK_ASSIGN(auto current, conn.query_text("SELECT name FROM files WHERE id = ?1", e));
      PELK_ASSIGN(std::string device, owner_device(conn, scope.identity, e));
      PELK_ASSIGN(std::string renamed, copy_name(conn, into, current.value_or(name), device));
      PELK_TRY(conn.run("UPDATE files SET name = ?2 WHERE id = ?1", e, renamed));
      PELK_ASSIGN(bool e_mine, row_mine(conn, scope.identity, e));
      if (e_mine) PELK_TRY(owe(conn, e));
      PELK_TRY(move_into(conn, c, into, name, owed));
    } else {
      PELK_ASSIGN(std::string device, owner_device(conn, scope.identity, c));
      PELK_ASSIGN(std::string renamed, copy_name(conn, into, name, device));
      PELK_TRY(move_into(conn, c, into, renamed, owed));
    }
  }
  return {};
}

IndexResult<void> merge_named(sql::Conn& conn, const ApplyScope& scope, const Change& change,
                              const manifest::CommittedRow& row, InstallMode mode, int64_t id, int64_t folder,
                              int64_t occupant, int64_t order, bool owe_written) {
  const bool from_here = device_of(change) == scope.identity.device;
  PELK_ASSIGN(auto occupant_order, order_of(conn, occupant));
  PELK_ASSIGN(std::string occupant_key, key_or_empty(conn, occupant));

  // An occupant at 9 stays against an incoming 9 or 20; one never published has no order and gives
  // way.
  if (occupant_order && *occupant_order <= order) {
    // The folder here was published first: the incoming one becomes an alias of it.
    if (mode == InstallMode::Existing) {
      PELK_TRY(adopt_children(conn, scope, id, occupant, from_here));
      PELK_TRY(retain_merged(conn, id));
    }
    PELK_TRY(alias(conn, change.public_id, occupant_key, from_here));
    log_merged(row.name, occupant_key);
    return {};
  }

  // The incoming folder was published first: the one here gives way and its children follow.
  PELK_ASSIGN(bool occupant_mine, row_mine(conn, scope.identity, occupant));
  PELK_TRY(retain_merged(conn, occupant));
  // The children go to the row `put` reports, not to `id`.
  PELK_ASSIGN(int64_t written, put(conn, scope, change, row, mode, id, folder, row.name));
  PELK_TRY(adopt_children(conn, scope, occupant, written, occupant_mine));
  PELK_TRY(alias(conn, occupant_key, change.public_id, occupant_mine));
  if (owe_written) PELK_TRY(owe(conn, written));
  log_merged(row.name, change.public_id);
  return {};
}

}  // namespace pelk::adopt
