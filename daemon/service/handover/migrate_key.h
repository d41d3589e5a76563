// Turning a new drive's bare 32-byte `key` into a `key.envelope` sealed to this Mac: a device
// secret `key.secret` is made beside it, the key is sealed under it, and the envelope just written
// must open to the same key before the bare key is removed.
//
// Thread-safety: works on one folder that no one else uses yet.
#pragma once

#include <string>

#include "platform/result.h"

namespace pelk::service::handover {

// folder holds `id` and `key`; answers a sentence on failure. When the new envelope does not open
// to the key, the bare key is left where it is.
Result<void, std::string> migrate_key(const std::string& folder);

}  // namespace pelk::service::handover
