// The device secret `key.secret` beside a drive's `key.envelope`, and opening the envelope with it.
// Files live in the drive root.
//
// Thread-safety: safe from any thread; the daemon's key handling serialises changes of one drive's
// key files.
#pragma once

#include <string>

#include "daemon/core/sealing/envelope/envelope.h"

namespace pelk::envelope {

inline constexpr const char* kEnvelopeFile = "key.envelope";
inline constexpr const char* kSecretFile = "key.secret";

// The 32 bytes of key.secret: "cannot read {path}: {error}" keeps the error's kind; a file of any
// other length is "{path} is not 32 bytes". A file that others may read or write is narrowed to
// owner-only first (with a warning), since it unlocks the drive key.
IoResult<Key> read_local_secret(const std::string& drive_root);
// The device secret, made (32 random bytes, written durably, mode 0600) when key.secret is missing.
IoResult<Key> local_secret(const std::string& drive_root);
// The drive key: key.envelope opened with the device secret (which must already exist).
IoResult<Key> open_local(const std::string& drive_root);

}  // namespace pelk::envelope
