// What every application of another Mac's change is handed, and what it answers.
//
// Thread-safety: plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "daemon/core/sealing/cipher/cipher.h"

namespace pelk::adopt {

// Who this Mac is on the drive: the drive's key prefix ("d/<drive>/") and this Mac's device id,
// and the drive's cipher, which opens other Macs' manifests (without it none opens).
struct Identity {
  std::string prefix;
  std::string device;
  std::optional<cipher::Cipher> cipher;
};

struct ApplyScope {
  Identity identity;
  // A heads walk is running: heads are compared by content, not by version.
  bool walking = false;
  // The walk runs under another incarnation than this index converged under: the authority was
  // restored behind this Mac.
  bool restored = false;
  // No per-change log lines (retry passes).
  bool quiet = false;
};

// What applying one change did; the values are the ones counted and stored.
enum class ApplyOutcome : uint8_t { Recorded = 0, Skipped = 1, Deferred = 2, Resolved = 3 };

}  // namespace pelk::adopt
