// Rebuilding a drive's lost index from every per-file manifest the drive published: fetch and open
// them all, build a new index in a private work folder of the drive root, and install it with one
// hard link, so an interrupted rebuild leaves either no index or the whole one. A manifest that
// cannot be read is said one line each and its file is left out; it does not stop the rebuild.
//
// Thread-safety: runs on the calling thread and fetches on up to kRebuildWorkers scoped threads
// that share the store (which must take calls from several threads at once) and the cipher.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "daemon/core/durability/snapshot/store.h"
#include "daemon/core/publication/manifest/error.h"
#include "daemon/core/sealing/cipher/cipher.h"

namespace pelk::manifest {

inline constexpr size_t kRebuildWorkers = 16;
// A manifest object larger than this is not fetched.
inline constexpr uint64_t kLargestManifest = 805306368;  // 768 MiB

struct ManifestRebuild {
  std::vector<std::pair<std::string, std::string>> unreadable;  // (object key, reason)
  std::vector<int64_t> unreachable;                             // rows with no path to the root
  std::vector<std::string> holes;                               // paths with a block that never shipped
  std::chrono::nanoseconds fetch_time{0};
  std::chrono::nanoseconds build_time{0};
  uint64_t rows = 0;    // rows in the new index, root excluded
  uint64_t blocks = 0;  // block entries written
};

// Installs a new "index.sqlite" in `root` built from the manifests under `prefix`. Only into a root
// that holds no index (Exists otherwise); NoManifest when there is none for this key, counting the
// other keys that have some. On success the lifecycle lock is released again: the caller opens it.
ManifestResult<ManifestRebuild> rebuild(snapshot::Store& store, const std::string& prefix,
                                        const cipher::Cipher& cipher, const std::string& root);

}  // namespace pelk::manifest
