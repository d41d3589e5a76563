// Turning a drive's bare 32-byte `key` into a `key.envelope` sealed to this Mac: a device secret
// `key.secret` is made beside it, the key is sealed under it, and the envelope just written must
// open to the same key before the bare key is removed.
//
// Thread-safety: works on one drive root that no one else changes meanwhile.
#pragma once

#include <string>

#include "daemon/core/sealing/envelope/envelope.h"
#include "platform/result.h"

namespace pelk::service::handover {

// Seals key for the drive id into a fresh key.envelope in root (replacing any), then removes
// root's `key`. When the new envelope does not open to the key, the bare key is left where it is.
Result<void, std::string> migrate_key(const std::string& root, const std::string& drive_id, const envelope::Key& key);

// The same for a folder that holds `id` and `key`; answers a sentence on failure.
Result<void, std::string> migrate_key(const std::string& folder);

// Flushes key.envelope and, when present, key.secret, each with its folder; the first failure.
Result<void, std::string> settle_sealed(const std::string& root);

}  // namespace pelk::service::handover
