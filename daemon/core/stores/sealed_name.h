// Block-file names: a block's sealed name is its 32-byte hash with each 16-byte half encrypted as one
// AES-256 block under the drive's name key (no chaining, no nonce), in lowercase hexadecimal. The
// mapping is a permutation, so the hash comes back by decrypting the halves, and a block has the
// same name in every store of one drive and another name under another drive key.
//
// Thread-safety: pure functions; safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "daemon/core/sealing/cipher/derive.h"

namespace pelk::stores {

using cipher::Hash;
using cipher::Key;

// The 32 bytes of the sealed name (before hex).
Hash seal_name(const Key& name_key, const Hash& hash);
Hash unseal_name(const Key& name_key, const Hash& sealed);
// The 64 lowercase hexadecimal characters of a block's sealed name.
std::string sealed_name(const Key& name_key, const Hash& hash);
// 64 lowercase hexadecimal characters of any 32 bytes.
std::string hex_of(const Hash& bytes);

}  // namespace pelk::stores
