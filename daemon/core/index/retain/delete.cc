// A delete keeps what it removes: the item leaves the namespace into retention, with the slot it
// left, so a save into that name within the window continues it.
#include <optional>
#include <string>

#include "daemon/core/index/key.h"
#include "daemon/core/index/paths.h"
#include "daemon/core/index/retain/retain.h"
#include "daemon/core/index/retain/slots.h"
#include "daemon/core/index/retain_ops.h"

namespace pelk::index {

// Each check below returns before retain::retain is called, so a refused or needless delete has
// written nothing by then. The order matters to the caller: a missing row is reported first, then
// the root, then an item that is already retained, and only then the refusals for a live item.
IndexResult<retain::Change> RetainOps::remove_retaining(int64_t id, bool only_if_empty, const retain::Actor& actor) {
  return retain::durably(conn_, "a retained delete", [&](sql::Conn& c) -> IndexResult<retain::Change> {
    retain::Change change;
    bool is_folder = false;
    {
      PELK_ASSIGN(sql::Stmt s, c.prepare("SELECT dir, displaced FROM files WHERE id = ?1"));
      s.bind(1, id);
      PELK_ASSIGN(bool row, s.step());
      if (!row) {
        change.outcome = retain::Change::Outcome::NoSuchLiveItem;
        return change;
      }
      is_folder = s.int64(0) != 0;
      if (id == 0) return Err(IndexError::IsADirectory{"/"});
      // Deleting a retained item again is no error: the outcome stays NothingRetained and the path
      // is still reported.
      if (!s.is_null(1)) {
        // Drops the statement that is still on its row before path_of_id runs queries on the same
        // connection.
        s = sql::Stmt();
        PELK_ASSIGN(auto path, path_of_id(c, id));
        change.old_path = change.new_path = path.value_or("");
        return change;
      }
    }
    PELK_ASSIGN(auto path, path_of_id(c, id));
    change.old_path = change.new_path = path.value_or("");

    // An opened_ms of 0 skips this check. With a restore at 5000, a handle opened at 4999 is
    // refused and one opened at 5000 may delete.
    if (actor.opened_ms != 0) {
      PELK_ASSIGN(auto restored_at, c.query_int("SELECT at FROM restored WHERE id = ?1", id));
      if (restored_at && actor.opened_ms < *restored_at) {
        return Err(IndexError::BadPath{change.old_path, "restored after the deleting handle opened; that delete was "
                                                        "meant for the file before the restore"});
      }
    }
    // Both id and generation must match, so a version seen on another file is refused even when
    // the numbers agree. Folders are exempt.
    if (actor.seen && actor.must_match && !is_folder) {
      PELK_ASSIGN(auto generation, c.query_int("SELECT generation FROM files WHERE id = ?1", id));
      if (actor.seen->id != id || generation != actor.seen->generation) {
        return Err(IndexError::Stale{id, "the delete was based on a version this file no longer holds"});
      }
    }
    if (only_if_empty && is_folder) {
      PELK_ASSIGN(auto occupied, c.query_int("SELECT EXISTS (SELECT 1 FROM files WHERE parent = ?1 AND id != ?1 "
                                             "AND displaced IS NULL)",
                                             id));
      if (occupied.value_or(0) != 0) return Err(IndexError::NotEmpty{change.old_path});
    }

    // Taken while the item is still in the namespace; retain::retain below moves it out.
    PELK_ASSIGN(retain::Slot slot, retain::slot_of(c, id));
    PELK_ASSIGN(retain::RetainOutcome kept, retain::retain(c, id, change.old_path, is_folder,
                                                           retain::RetainReason::Deleted, actor, std::nullopt, slot,
                                                           now_millis()));
    change.outcome = retain::Change::Outcome::Retained;
    change.retained = id;
    change.conflict = kept.conflict;
    return change;
  });
}

}  // namespace pelk::index
