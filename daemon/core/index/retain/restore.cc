// Restores on the handle: a top-level retained item, with everything retained with it, becomes live
// again under its old id, at its old path or a chosen one. Each restore is one full-durability
// transaction, so a failed one leaves nothing behind, not even the folders it made on the way.
#include "daemon/core/index/retain/restore.h"

#include <set>
#include <string>
#include <vector>

#include "daemon/core/index/entries/ids.h"
#include "daemon/core/index/key.h"
#include "daemon/core/index/paths.h"
#include "daemon/core/index/retain/retain.h"
#include "daemon/core/index/retain/save_link.h"
#include "daemon/core/index/retain_ops.h"
#include "daemon/core/publication/conflict/copy_name.h"

namespace pelk::retain {

using index::IndexError;
using index::IndexResult;

IndexResult<void> own_identity_if_shared(sql::Conn& conn, int64_t id) {
  PELK_TRY(conn.run("UPDATE files SET public_id = lower(hex(randomblob(16))) WHERE id = ?1 AND EXISTS "
                    "(SELECT 1 FROM files o WHERE o.public_id = files.public_id AND o.id != files.id "
                    "AND o.displaced IS NULL)",
                    id));
  return {};
}

namespace {

using Outcome = std::optional<RestoreOutcome>;

// Whether the item is an older generation of a file that is still live: some row reached by
// following replaced_by from it is live. The set ends the walk on a loop.
IndexResult<bool> version_of_a_live_file(sql::Conn& conn, std::optional<int64_t> next, int64_t item) {
  std::set<int64_t> seen{item};
  while (next && seen.insert(*next).second) {
    PELK_ASSIGN(auto live, conn.query_int("SELECT displaced IS NULL FROM files WHERE id = ?1", *next));
    if (live.value_or(0) != 0) return true;
    PELK_ASSIGN(next, conn.query_int("SELECT replaced_by FROM retained WHERE id = ?1", *next));
  }
  return false;
}

IndexResult<Outcome> restore_item(sql::Conn& c, int64_t id, std::string_view label,
                                  std::optional<std::string_view> destination, bool replace) {
  PELK_ASSIGN(auto stored, c.query_text("SELECT path FROM retained WHERE id = ?1 AND top IS NULL", id));
  if (!stored) return Outcome();
  std::string dest(destination.value_or(*stored));
  PELK_ASSIGN(std::vector<std::string> parts, index::components(dest));
  if (parts.empty()) return Err(IndexError::BadPath{dest, "the root is not a place to restore to"});
  std::string name = parts.back();
  parts.pop_back();
  PELK_ASSIGN(int64_t parent, index::make_dirs(c, parts, dest));
  int64_t now = index::now_millis();

  // An older generation coming back leaves its file's chain of versions: whatever it had replaced
  // now counts as replaced by what had replaced it.
  PELK_ASSIGN(auto replaced_by, c.query_int("SELECT replaced_by FROM retained WHERE id = ?1", id));
  PELK_ASSIGN(bool in_live_chain, version_of_a_live_file(c, replaced_by, id));
  if (in_live_chain) PELK_TRY(c.run("UPDATE retained SET replaced_by = ?2 WHERE replaced_by = ?1", id, replaced_by));

  RestoreOutcome outcome;
  PELK_ASSIGN(std::optional<index::Child> holder, index::child(c, parent, name));
  if (holder && replace) {
    if (holder->dir) return Err(IndexError::IsADirectory{dest});
    Actor actor;
    actor.label = std::string(label);
    PELK_TRY(retain(c, holder->id, dest, false, RetainReason::RestoredOver, actor, id, std::nullopt, now));
    outcome.replaced = holder->id;
  } else if (holder) {
    auto copy = conflict::named(name, conflict::kRestoredMarker, label, c, parent);
    if (!copy) return Err(IndexError::BadPath{dest, "every restored-copy name for it is taken"});
    name = std::move(*copy);
  }

  PELK_TRY(c.run("INSERT OR REPLACE INTO restored (id, at) SELECT id, ?2 FROM retained WHERE id = ?1 OR top = ?1", id,
                 now));
  PELK_TRY(own_identity_if_shared(c, id));
  PELK_TRY(c.run("UPDATE files SET parent = ?2, name = ?3, displaced = NULL WHERE id = ?1", id, parent, name));
  PELK_ASSIGN(auto identity, c.query_text("SELECT public_id FROM files WHERE id = ?1", id));
  if (identity) PELK_TRY(forget_row_generations(c, *identity));
  PELK_TRY(c.run("UPDATE files SET displaced = NULL WHERE id IN (SELECT id FROM retained WHERE top = ?1)", id));
  PELK_TRY(c.run("DELETE FROM retained WHERE id = ?1 OR top = ?1", id));

  PELK_ASSIGN(auto path, index::path_of_id(c, id));
  outcome.path = path.value_or(dest);
  return Outcome(std::move(outcome));
}

}  // namespace
}  // namespace pelk::retain

namespace pelk::index {

IndexResult<std::optional<retain::RestoreOutcome>> RetainOps::restore(int64_t id, std::string_view label) {
  return retain::full(conn_, "a restore",
                      [&](sql::Conn& c) { return retain::restore_item(c, id, label, std::nullopt, false); });
}

IndexResult<std::optional<retain::RestoreOutcome>> RetainOps::restore_as_current(int64_t id, std::string_view label) {
  return retain::full(conn_, "a restore",
                      [&](sql::Conn& c) { return retain::restore_item(c, id, label, std::nullopt, true); });
}

IndexResult<std::optional<retain::RestoreOutcome>> RetainOps::restore_to(int64_t id, std::string_view label,
                                                                         std::string_view destination, bool replace) {
  return retain::full(conn_, "a restore",
                      [&](sql::Conn& c) { return retain::restore_item(c, id, label, destination, replace); });
}

}  // namespace pelk::index
