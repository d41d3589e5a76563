// The "walk owed" marker, "rebuild.reconcile" in the drive root: written durably before a restored
// or rebuilt index is linked in, removed only after this Mac's block files were walked against it.
// A process that dies in between leaves an index that opens but has not yet taken back the blocks
// only this Mac holds, nor moved the ones it does not know out of housekeeping's way; while the
// marker is there, every open finishes that walk before the index is served.
//
// Thread-safety: free functions on the drive root, called by the thread that opens the drive.
#pragma once

#include <optional>
#include <string>

#include "daemon/core/durability/rebuild/rebuilt.h"
#include "platform/io_error.h"

namespace pelk::rebuild {

inline constexpr const char* kWalkMarker = "rebuild.reconcile";

struct OwedWalk {
  Source source = Source::Manifests;
  // The quarantine folder the rebuild already made, relative to the root, and whether the index
  // that would not open is in it.
  std::optional<std::string> set_aside;
  bool index_kept = false;
};

// "this drive's rebuilt index is owed a walk of this Mac's block files", then "source snapshot" or
// "source manifests", then, when there is one, "set-aside {folder} {index-kept|blocks}".
std::string compose(const OwedWalk& owed);
// The marker's content read back; lines it does not know are skipped, so a marker whose content
// is damaged still owes the walk.
OwedWalk parse_owed_walk(std::string_view text);

IoResult<void> owe_walk(const std::string& root, const OwedWalk& owed);
// The owed walk, or nothing when the marker is absent.
IoResult<std::optional<OwedWalk>> owed_walk(const std::string& root);
IoResult<void> walk_done(const std::string& root);

}  // namespace pelk::rebuild
