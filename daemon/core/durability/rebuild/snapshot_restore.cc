/*
 * Builds the restore callables: one adapts the result of snapshot::restore to the rebuild's
 * Restored and logs its notes, the other wraps such a callable to try two prefixes in turn.
 */
#include "daemon/core/durability/rebuild/snapshot_restore.h"

#include "daemon/core/durability/snapshot/restore.h"
#include "platform/log.h"

namespace pelk::rebuild {

Restore snapshot_restore() {
  return [](snapshot::Store& store, const std::string& prefix, const cipher::Cipher& cipher,
            const std::string& root) -> snapshot::SnapshotResult<Restored> {
    PELK_ASSIGN(snapshot::Restored r, snapshot::restore(store, prefix, cipher, root));
    for (const std::string& note : r.notes) log_line("pelkos: " + note);
    Restored out;
    out.generation = r.generation;
    // Without a time in the result, taken_at keeps its default.
    if (r.at) out.taken_at = static_cast<int64_t>(*r.at);
    out.files = r.files;
    out.holes = std::move(r.holes);
    return out;
  };
}

Restore own_snapshots_first(Restore restore, std::string own) {
  // Both arguments are moved into the closure, so it can be called after the caller's own are
  // gone.
  return [restore = std::move(restore), own = std::move(own)](
             snapshot::Store& store, const std::string& prefix, const cipher::Cipher& cipher,
             const std::string& root) -> snapshot::SnapshotResult<Restored> {
    auto mine = restore(store, own, cipher, root);
    if (mine || mine.error().kind() != snapshot::SnapshotError::Kind::NoSnapshots) return mine;
    return restore(store, prefix, cipher, root);
  };
}

}  // namespace pelk::rebuild
