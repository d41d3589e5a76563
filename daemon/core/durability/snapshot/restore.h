// Restoring a drive's lost index from its snapshots: the newest generation that survives every
// check is written into a private staging folder of the drive root, proved to be a sound index of
// the data actually in the store, reset to hold nothing resident or owed, and installed as the
// root's "index.sqlite" in one step. A generation failing a check is given up with its reason and
// the one before it is tried; only failures of the store or the disk stop the restore.
//
// Thread-safety: runs on the calling thread (the sampled-block check runs threads of its own);
// the exclusive lifecycle lock keeps every other process off the index until it is installed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/durability/snapshot/sample.h"
#include "daemon/core/durability/snapshot/snapshot_error.h"
#include "daemon/core/durability/snapshot/store.h"
#include "daemon/core/sealing/cipher/cipher.h"

namespace pelk::snapshot {

struct Restored {
  std::optional<uint64_t> at;  // known when the generation came from HEAD
  uint64_t generation = 0;
  uint64_t files = 0;              // live files
  std::vector<std::string> holes;  // files that had blocks with no location when the snapshot was taken
  std::vector<std::string> notes;  // sentences about how the restore went
};

// `root` is the drive root; on success it holds the restored "index.sqlite" and the lifecycle lock
// is released. `sample_points` chooses where in hash space the store is sampled (random unless a
// test needs to know).
SnapshotResult<Restored> restore(Store& store, const std::string& prefix, const cipher::Cipher& cipher,
                                 const std::string& root,
                                 const std::function<IoResult<SamplePoints>()>& sample_points = random_sample_points);

}  // namespace pelk::snapshot
