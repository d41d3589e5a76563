// Deciding at drive open whether the drive's index must be brought back before the drive is
// served, and doing it: an index that opens (or is in use) is left alone; a missing or broken one
// is restored from the drive's newest usable snapshot or else rebuilt from its per-file manifests,
// the broken one kept in a quarantine folder; then this Mac's block files are taken back into the
// new index, those it does not know moved into quarantine. Serving an empty index in its place
// would show an empty drive and let housekeeping delete bytes that may exist nowhere else, so
// every doubt ends in a refusal that leaves the drive unserved.
//
// Thread-safety: runs on the thread that opens the drive, before the drive is served; the restore
// and the manifest rebuild keep other processes off the index while they install it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/durability/rebuild/rebuild_error.h"
#include "daemon/core/durability/rebuild/rebuilt.h"
#include "daemon/core/durability/snapshot/snapshot_error.h"
#include "daemon/core/durability/snapshot/store.h"
#include "daemon/core/sealing/cipher/cipher.h"

namespace pelk::rebuild {

using cipher::Hash;
using cipher::Key;

// What a restore from a snapshot installed.
struct Restored {
  uint64_t generation = 0;
  std::optional<int64_t> taken_at;  // unix seconds, when the snapshot says
  uint64_t files = 0;               // live files
  std::vector<std::string> holes;   // files with blocks that had not shipped when it was taken
};
// Restores the root's index from the newest usable snapshot in the store; HeadUnreadable,
// NoSnapshots and NoneUsable send the rebuild on to the manifests.
using Restore = std::function<snapshot::SnapshotResult<Restored>(snapshot::Store& store, const std::string& prefix,
                                                                 const cipher::Cipher& cipher,
                                                                 const std::string& root)>;

// Where a lost index may come back from. No store: the drive has no backend configured. The
// restore is snapshot_restore() (snapshot_restore.h) at drive open; without one, the backend is
// taken to hold no snapshot.
struct Backend {
  snapshot::Store* store = nullptr;
  std::string prefix;  // of the drive's object keys in the store (empty for a folder store)
  Restore restore;
};

// Unix seconds, for the quarantine folder's name.
using WallSeconds = std::function<int64_t()>;
int64_t wall_seconds();

// Nothing (the index opens, is in use, or the drive starts empty), what a rebuild did, or why the
// drive must not be served. The caller opens the index after the first two.
RebuildResult<std::optional<Rebuild>> ensure(const std::string& root, const Backend& backend, const Key& drive_key,
                                             const WallSeconds& now = wall_seconds);

}  // namespace pelk::rebuild
