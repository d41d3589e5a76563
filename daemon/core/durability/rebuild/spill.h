// This Mac's spill folder after a rebuild. While this Mac's disk is at its floor, saves land in its
// spill folder on the drive's storage disk until they upload, so blocks there may exist nowhere
// else: the rebuilt index takes back those it knows, now, or through reconcile_spill when that
// disk, not connected at the rebuild, returns. The spill folder itself is never moved or emptied.
//
// Thread-safety: free functions; reconcile_spill opens its own index handle, so it may run on the
// storage-disk worker while the drive is served.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "daemon/core/index/index.h"
#include "daemon/core/sealing/cipher/derive.h"
#include "platform/io_error.h"

namespace pelk::rebuild {

using cipher::Hash;
using cipher::Key;

inline constexpr const char* kSpillMarker = "spill.reconcile";
inline constexpr const char* kSpillMarkerText = "this Mac's spill folder is owed a reconcile against the rebuilt index\n";

struct TakenBack {
  uint64_t taken_back = 0;  // newly marked resident
  uint64_t owed = 0;        // owed to the backend again
};

// Where the spill folder is: none, here (its folder), or away on a storage disk not connected.
struct Spilled {
  enum class Where { None, Here, Away };
  Where where = Where::None;
  std::string folder;  // when here
};

IoResult<Spilled> spilled(const std::string& root, const Key& drive_key);

// Admits and re-owns the spill folder's blocks the index knows; counts and leaves the others.
IoResult<TakenBack> take_back_spilled(index::Index& ix, const std::string& folder, const Key& drive_key);

struct ReconcileSpill {
  enum class Outcome { NothingToDo, Done, Failed };
  Outcome outcome = Outcome::NothingToDo;
  TakenBack counts;             // when done
  std::optional<IoError> why;   // when failed
};

// When the root's spill marker is there and the spill folder is here: takes it back into the index
// and removes the marker (which stays after a failure, so the next call walks again).
ReconcileSpill reconcile_spill(const std::string& root, const Key& drive_key);

}  // namespace pelk::rebuild
