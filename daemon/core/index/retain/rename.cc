// A rename keeps what it replaces: a file it lands on is retained as a version of the renamed file,
// which takes over its identity. A rename the SMB share adapter takes for a deletion is a delete.
// Renaming a file within its folder records the slot it left, so a file renamed into that name
// within the window continues it (a rename-aside save).
#include <optional>
#include <string>

#include "daemon/core/index/entries/guards.h"
#include "daemon/core/index/key.h"
#include "daemon/core/index/names/name_key.h"
#include "daemon/core/index/paths.h"
#include "daemon/core/index/retain/materialize.h"
#include "daemon/core/index/retain/retain.h"
#include "daemon/core/index/retain/save_link.h"
#include "daemon/core/index/retain/slots.h"
#include "daemon/core/index/retain/smb_delete_name.h"
#include "daemon/core/index/retain_ops.h"

namespace pelk::index {
namespace {

// How far a walk up the parent chain goes before the chain counts as broken.
constexpr int kChainLimit = 4096;

struct Item {
  bool dir = false;
  int64_t parent = 0;
};

// The live item, or none when it is missing or retained.
IndexResult<std::optional<Item>> live_item(sql::Conn& c, int64_t id) {
  PELK_ASSIGN(sql::Stmt s, c.prepare("SELECT dir, parent, displaced FROM files WHERE id = ?1"));
  s.bind(1, id);
  PELK_ASSIGN(bool row, s.step());
  if (!row || !s.is_null(2)) return std::optional<Item>();
  return std::optional<Item>(Item{s.int64(0) != 0, s.int64(1)});
}

// Refuses a move of `item` into `folder` when the folder lies inside the item, or when the chain
// above the folder never reaches the root.
IndexResult<void> outside_of(sql::Conn& c, int64_t item, int64_t folder, std::string_view name) {
  int64_t at = folder;
  for (int steps = 0;; ++steps) {
    if (at == item) return Err(IndexError::BadPath{std::string(name), "a folder cannot be moved into its own subtree"});
    if (at == 0) return {};
    if (steps == kChainLimit) {
      return Err(IndexError::BadPath{"id " + std::to_string(folder), "parent chain does not reach the root"});
    }
    PELK_ASSIGN(auto up, c.query_int("SELECT parent FROM files WHERE id = ?1", at));
    if (!up) return Err(IndexError(sql::SqlError{SQLITE_CORRUPT, "row " + std::to_string(at) + " is missing"}));
    at = *up;
  }
}

}  // namespace

IndexResult<retain::Change> RetainOps::rename_retaining(int64_t id, int64_t folder, std::string_view name,
                                                        const retain::Actor& actor) {
  if (id == 0) return Err(IndexError::BadPath{"/", "the root cannot be renamed or moved"});
  if (!is_one_component(name)) return Err(IndexError::BadPath{std::string(name), "not one path component"});
  return retain::durably(conn_, "a rename", [&](sql::Conn& c) -> IndexResult<retain::Change> {
    using Outcome = retain::Change::Outcome;
    retain::Change change;
    PELK_ASSIGN(std::optional<Item> item, live_item(c, id));
    if (!item) {
      change.outcome = Outcome::NoSuchLiveItem;
      return change;
    }
    PELK_TRY(live_folder(c, folder));
    PELK_ASSIGN(auto old_path, path_of_id(c, id));
    change.old_path = old_path.value_or("");
    int64_t now = now_millis();

    PELK_ASSIGN(std::optional<Child> holder, child(c, folder, name));
    if (actor.deletion_hint && !item->dir && folder == item->parent && retain::is_smb_delete_name(name) && !holder) {
      // The adapter renames a file to a deletion name to delete it: it stays under its own name.
      PELK_ASSIGN(retain::Slot slot, retain::slot_of(c, id));
      PELK_ASSIGN(retain::RetainOutcome kept, retain::retain(c, id, change.old_path, false,
                                                             retain::RetainReason::Deleted, actor, std::nullopt, slot,
                                                             now));
      change.outcome = Outcome::Retained;
      change.retained = id;
      change.new_path = change.old_path;
      change.conflict = kept.conflict;
      return change;
    }

    PELK_ASSIGN(auto identity, c.query_text("SELECT public_id FROM files WHERE id = ?1", id));
    bool identity_changed = false;
    if (!holder) {
      PELK_ASSIGN(change.copies, retain::link_save(c, folder, name, id));
      change.conflict = !change.copies.empty();
      PELK_ASSIGN(auto now_identity, c.query_text("SELECT public_id FROM files WHERE id = ?1", id));
      identity_changed = now_identity != identity;
    } else if (holder->id != id) {
      if (actor.never_replace) return Err(IndexError::BadPath{std::string(name), "a live row already holds this name"});
      if (holder->dir || item->dir) {
        return Err(IndexError::BadPath{std::string(name), "a folder cannot be replaced by a rename"});
      }
      PELK_ASSIGN(auto replaced_path, path_of_id(c, holder->id));
      PELK_ASSIGN(retain::RetainOutcome kept,
                  retain::retain(c, holder->id, replaced_path.value_or(""), false, retain::RetainReason::Replaced,
                                 actor, id, std::nullopt, now));
      PELK_TRY(retain::inherit_identity(c, holder->id, id));
      if (kept.conflict) {
        // The handle had not seen the version it replaces: that version stays beside it.
        PELK_ASSIGN(auto copy, retain::materialize(c, holder->id, folder, name, actor.label));
        change.copies.push_back(std::move(copy));
      }
      change.outcome = Outcome::Retained;
      change.retained = holder->id;
      change.conflict = kept.conflict;
      identity_changed = true;
    }

    PELK_TRY(outside_of(c, id, folder, name));
    PELK_ASSIGN(auto old_name, c.query_text("SELECT name FROM files WHERE id = ?1", id));
    PELK_TRY(c.run("UPDATE files SET parent = ?1, name = ?2 WHERE id = ?3", folder, name, id));
    if (!item->dir && folder == item->parent && !identity_changed &&
        names::fold::key(name) != names::fold::key(old_name.value_or(""))) {
      PELK_TRY(retain::leave_slot(c, item->parent, old_name.value_or(""), id, now));
    }
    PELK_ASSIGN(auto new_path, path_of_id(c, id));
    change.new_path = new_path.value_or("");
    return change;
  });
}

}  // namespace pelk::index
