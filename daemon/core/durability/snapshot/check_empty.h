// The rule that keeps a restore from ever installing over an index: neither the index file nor any
// file SQLite keeps beside it may exist.
//
// Thread-safety: a plain function.
#pragma once

#include <string>

#include "daemon/core/durability/snapshot/snapshot_error.h"

namespace pelk::snapshot {

// The suffixes of the files SQLite keeps beside a database, in the order they are looked for.
inline constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

// NotEmpty naming the first of the index and its "-wal", "-shm" and "-journal" companions that
// exists; a path that cannot be looked at for another reason counts as existing.
SnapshotResult<void> check_empty(const std::string& index_path);

}  // namespace pelk::snapshot
