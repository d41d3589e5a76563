// Confirming, without writing anything, that the store still names this index's last published
// generation as newest and still holds its body: one HEAD read and a one-byte ranged read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "daemon/core/durability/snapshot/snapshot_error.h"
#include "daemon/core/durability/snapshot/store.h"

namespace pelk::cipher {
class Cipher;
}

namespace pelk::snapshot {

// The confirmed generation; nothing when there is nothing to confirm (the index has no lineage, or
// it was restored past newer generations that its next take supersedes).
SnapshotResult<std::optional<uint64_t>> confirm(const std::string& index_path, const cipher::Cipher& cipher,
                                                Store& store, std::string_view prefix);

}  // namespace pelk::snapshot
