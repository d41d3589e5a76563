// Reading back an uploaded body and checking that the store holds exactly what was sealed: its
// length and digest, that it opens under its name, its header, and that the image inside hashes as
// the copy did. The opened plaintext is zeroed before it is released, whatever the answer.
#pragma once

#include <string>

#include "daemon/core/durability/snapshot/names.h"
#include "daemon/core/durability/snapshot/snapshot_error.h"
#include "daemon/core/durability/snapshot/store.h"

namespace pelk::cipher {
class Cipher;
}

namespace pelk::snapshot {

struct SealedBody {
  std::string key;
  std::string aad;
  uint64_t sealed_len = 0;
  Digest digest{};      // BLAKE3 of the sealed bytes
  uint64_t size = 0;    // the image's length
  Digest image_hash{};  // BLAKE3 of the image
};

// Corrupt with "reading back {key}: {store error}" or "{key} read back from the backend is not the
// snapshot that was sealed".
SnapshotResult<void> verify_body(Store& store, const cipher::Cipher& cipher, const SealedBody& body);

// Whether two digests are equal, in time that does not depend on where they differ.
bool same_digest(const Digest& a, const Digest& b);

}  // namespace pelk::snapshot
