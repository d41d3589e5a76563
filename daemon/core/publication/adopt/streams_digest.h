// The digest of a file's named streams, kept with a published or adopted version so a later change
// can tell whether the streams still are the ones that version carried.
//
// Thread-safety: a pure function.
#pragma once

#include <vector>

#include "daemon/core/publication/manifest/row.h"

namespace pelk::adopt {

// BLAKE3 over the streams in name order (byte order), each as its name's length (u64, little-
// endian), the name, its data's length (u64, little-endian) and the data. The order they are
// given in does not matter.
manifest::Hash streams_digest(const std::vector<manifest::Stream>& streams);

}  // namespace pelk::adopt
