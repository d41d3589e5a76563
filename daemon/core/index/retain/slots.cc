/*
 * Reads the folder and name an item holds and gives them an event number, and notes in slots_left
 * and held_aside the name a renamed file gave up, first pruning both tables by the save-link
 * window.
 */
#include "daemon/core/index/retain/slots.h"

#include <string>

#include "daemon/core/index/names/name_key.h"
#include "daemon/core/index/retain/save_link.h"

namespace pelk::retain {

using index::IndexError;
using index::IndexResult;

IndexResult<Slot> slot_of(sql::Conn& conn, int64_t id) {
  Slot slot;
  {
    PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT parent, name FROM files WHERE id = ?1"));
    s.bind(1, id);
    PELK_ASSIGN(bool row, s.step());
    if (!row) return Err(IndexError(sql::SqlError{SQLITE_NOTFOUND, "file " + std::to_string(id) + " has no row"}));
    slot.folder = s.int64(0);
    slot.name = s.text(1);
  }
  // Drawn only once the row is found, so an unknown id uses up no sequence value.
  PELK_ASSIGN(slot.event, next_seq(conn));
  return slot;
}

IndexResult<void> leave_slot(sql::Conn& conn, int64_t folder, std::string_view name, int64_t id, int64_t at_ms) {
  int64_t cutoff = at_ms < SAVE_LINK_MS ? 0 : at_ms - SAVE_LINK_MS;
  PELK_TRY(conn.run("DELETE FROM slots_left WHERE at < ?1", cutoff));
  // Holds stamped later than at_ms go too, such as those left by a clock since set back.
  PELK_TRY(conn.run("DELETE FROM held_aside WHERE at NOT BETWEEN ?1 AND ?2", cutoff, at_ms));
  // One slot per folded name: a leave under another spelling of the name replaces it.
  PELK_TRY(conn.run("DELETE FROM slots_left WHERE parent = ?1 AND pelk_name_key(name) = ?2", folder,
                    names::fold::key(name)));
  PELK_TRY(conn.run("INSERT OR REPLACE INTO slots_left (parent, name, id, at) VALUES (?1, ?2, ?3, ?4)", folder, name,
                    id, at_ms));
  PELK_TRY(conn.run("INSERT OR REPLACE INTO held_aside (id, at) VALUES (?1, ?2)", id, at_ms));
  return {};
}

}  // namespace pelk::retain
