// Owed manifests: the file rows whose manifest on the backend is behind the index.
//
// Thread-safety: plain values.
#pragma once

#include <cstdint>
#include <string>

#include "daemon/core/publication/manifest/row.h"

namespace pelk::index {

using manifest::ManifestBlock;
using manifest::ManifestRow;

// Owed ids looked through by one scan of this Mac's own uploads.
inline constexpr uint64_t kOwedLookedThrough = 5000;

}  // namespace pelk::index
