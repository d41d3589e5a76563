// Publishing per-file manifests: the drive's namespace kept on the object store one file at a time,
// as a way back when a Mac has lost its index and no snapshot is there. Every file row owed a
// manifest gets its sealed FIM1 body put under its key, a row that is gone gets its manifest
// deleted, and the marks made good are cleared in the index.
//
// Thread-safety: the caller holds the drive's Index for the whole call; the index is used only on
// the caller's thread, before the workers start and after they have all finished. The store must
// accept puts and deletes from up to kPublishWorkers threads at once.
#pragma once

#include <cstdint>
#include <string_view>

#include "daemon/core/durability/snapshot/store.h"
#include "daemon/core/index/index.h"
#include "daemon/core/publication/manifest/error.h"
#include "daemon/core/sealing/cipher/cipher.h"

namespace pelk::manifest {

// At most this many manifests are sealed and stored at once.
inline constexpr size_t kPublishWorkers = 16;

struct Published {
  uint64_t written = 0;  // manifests put on the store
  uint64_t removed = 0;  // manifests deleted (their rows are gone)
  uint64_t owed = 0;     // rows still owed after the pass
  uint64_t bytes = 0;    // sealed bytes put
  bool operator==(const Published&) const = default;
};

// One pass over at most `limit` owed rows. A failed put, delete or seal stops only the worker that
// met it: the others' work is cleared and the first failure is returned; the failed row and the
// rest of that worker's rows stay owed for the next pass. A row that changed while its manifest
// was being written stays owed too, and so does one whose version the publication authority has
// not taken yet (an op on its way or waiting, a race lost and not resolved): its mark is the
// publish loop's.
ManifestResult<Published> publish(index::Index& ix, snapshot::Store& store, std::string_view prefix,
                                  const cipher::Cipher& cipher, uint32_t limit);

}  // namespace pelk::manifest
