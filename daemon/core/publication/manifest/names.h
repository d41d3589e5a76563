// Where a file's manifest lives in the drive's object store and what it is sealed against:
// "manifests/{namespace}/{id as 16 hex digits}" under the drive's object prefix, where the
// namespace is derived from the drive key, so only holders of the key can tell whose it is.
//
// Thread-safety: pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "daemon/core/sealing/cipher/cipher.h"

namespace pelk::manifest {

// The associated data of a file's sealed manifest: "{namespace}/{id as 16 hex digits}".
std::string aad(const cipher::Cipher& cipher, int64_t id);
// The drive's manifest folder: the prefix joined with "manifests/{namespace}/".
std::string folder(std::string_view prefix, const cipher::Cipher& cipher);
// The object key of a file's manifest: the folder followed by the id as 16 lowercase hex digits.
std::string key(std::string_view prefix, const cipher::Cipher& cipher, int64_t id);
// The prefix without leading and trailing "/", then "/" and the relative name; the name alone
// when nothing of the prefix is left.
std::string join(std::string_view prefix, std::string_view relative);

}  // namespace pelk::manifest
