// The key a drive's blocks are sealed with, from the drive root: `key.envelope` opened with this
// Mac's device secret when the envelope is there, otherwise the bare 32-byte `key` file of a drive
// made before envelopes. A drive with neither stays pending with the error until a key is handed
// down.
//
// Thread-safety: reads files only; safe from any thread.
#pragma once

#include <string>

#include "daemon/core/sealing/cipher/derive.h"
#include "platform/result.h"

namespace pelk::service {

Result<cipher::Key, std::string> drive_key(const std::string& root);

}  // namespace pelk::service
