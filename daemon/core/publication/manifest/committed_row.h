// Building the committed row of one file version from its index row: every block must have shipped
// to a committed pack of this drive, and each pack is named once, relative to the drive's object
// prefix.
//
// Thread-safety: a pure function.
#pragma once

#include <cstdint>
#include <string_view>

#include "daemon/core/publication/manifest/committed.h"
#include "daemon/core/publication/manifest/error.h"
#include "daemon/core/publication/manifest/row.h"

namespace pelk::manifest {

// The row as version `version` of the file `public_id` in the folder `parent_public_id`, or
// NotPublishable for a block that has not shipped or lies outside this drive's committed packs.
ManifestResult<CommittedRow> committed_row(const ManifestRow& row, std::string_view public_id,
                                           std::string_view parent_public_id, std::string_view prefix,
                                           uint64_t version);

}  // namespace pelk::manifest
