// Removing the plaintext copy of the index that an interrupted snapshot left in its work folder
// ("index.sqlite.snapshot-work"). The daemon scavenges once when a drive's snapshot worker starts;
// every take scavenges under its own lock before it copies.
#pragma once

#include <string>
#include <vector>

#include "daemon/core/durability/snapshot/snapshot_error.h"

namespace pelk::snapshot {

// Under the snapshot lock, scavenge_copy. A lock held elsewhere is no failure: the single note says
// the check was skipped (the holder's take makes it under its own lock).
SnapshotResult<std::vector<std::string>> scavenge(const std::string& index_path);
// Removes a leftover work folder, if any, and notes it. The caller holds the snapshot lock.
void scavenge_copy(const std::string& index_path, std::vector<std::string>& notes);
// Removes a folder and everything in it; a missing folder is no failure, and any other failure is
// written to standard error (the folder holds plaintext index metadata) and not returned.
void remove_private(const std::string& path, const std::string& description);

}  // namespace pelk::snapshot
