// Taking a snapshot of a drive's index: copy the live index into a trimmed, consistent image, seal
// it, upload it as a new generation, publish a new HEAD with a compare-and-swap, record the
// publication in the index and prune the generations retention drops. Every failure after the
// pending generation is recorded leaves nothing behind or a pending row the next take reconciles;
// a lost compare-and-swap never deletes anything but this take's own body.
//
// Thread-safety: any thread; takes of all drives of the process run one at a time (one process-wide
// gate), and takes and scavenges of one drive exclude each other across processes through the
// snapshot lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daemon/core/durability/snapshot/snapshot_error.h"
#include "daemon/core/durability/snapshot/store.h"

namespace pelk::cipher {
class Cipher;
}

namespace pelk::snapshot {

struct TakeOptions {
  uint64_t wal_cap = 1'073'741'824;      // the live index's log may grow this far behind the copy
  uint64_t floor = 5'000'000'000;        // free space that must stay on the index's volume
  std::chrono::seconds deadline{600};    // longest the copy may run
  bool fork = false;                     // publish over a HEAD this index does not descend from
};

struct Taken {
  std::string body_key;
  std::string head_key;
  std::vector<std::string> notes;
  std::optional<std::string> prune_error;
  std::chrono::nanoseconds copy_time{0};
  uint64_t generation = 0;
  uint64_t map_version = 0;  // the index's map version the copy captured
  uint64_t copied = 0;       // bytes of the database image
  uint64_t sealed = 0;       // bytes of the sealed body
  uint64_t pruned = 0;       // bodies deleted
};

// `index_path` is the drive's "index.sqlite"; `at` the snapshot's time in seconds since 1970.
SnapshotResult<Taken> take(const std::string& index_path, const cipher::Cipher& cipher, Store& store,
                           std::string_view prefix, uint64_t at, const TakeOptions& options);

}  // namespace pelk::snapshot
