// The copy of a take: VACUUM INTO a private work folder through its own read-only connection to the
// live index (the daemon keeps writing meanwhile), under the copy watchdog; then, in the copy only,
// the locations that point into payloads being collected are dropped (the map version is kept as it
// was copied), the payloads the copy still needs are listed, and the file is read into the body
// buffer with room for the seal.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "daemon/core/durability/snapshot/names.h"
#include "daemon/core/durability/snapshot/room.h"
#include "daemon/core/durability/snapshot/snapshot_error.h"
#include "daemon/core/durability/snapshot/store.h"

namespace pelk::snapshot {

struct Copied {
  // 12 zero bytes, "pelkidx2", flags 0, the image's length (u64 little-endian), the image; its
  // capacity holds the tag too.
  Bytes body;
  Digest image_hash{};  // BLAKE3 of the image
  uint64_t size = 0;    // bytes of the image
  uint64_t map_version = 0;
  std::vector<std::string> refs;  // the payload keys the copy's blocks need
  std::chrono::nanoseconds copy_time{0};
};

// Copies the live index into "copy.sqlite" in `work_folder` (which the caller made). `watch` is the
// watchdog's setting without its start time, which the copy sets when it starts.
SnapshotResult<Copied> copy_index(const std::string& index_path, const std::string& work_folder, CopyWatch watch);

}  // namespace pelk::snapshot
