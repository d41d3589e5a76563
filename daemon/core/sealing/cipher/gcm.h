// AES-256-GCM with a 12-byte nonce and a 16-byte tag, through OpenSSL's EVP interface in the
// process's library context. Each thread keeps one cipher context and re-keys it per call, so sealing
// a block allocates nothing here.
//
// Thread-safe: the context is per thread; the functions may run on any thread at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "daemon/core/sealing/cipher/derive.h"

namespace pelk::cipher::gcm {

inline constexpr size_t kNonceBytes = 12;
inline constexpr size_t kTagBytes = 16;
// Nonce plus tag: what sealing adds to a plaintext.
inline constexpr size_t kOverhead = kNonceBytes + kTagBytes;

// Encrypts in into out (in.size() bytes; out may be in.data()) and writes the tag. Encryption of
// bytes in memory does not fail; a failing library call ends the process, since nothing could be
// sealed at all.
void seal(const Key& key, const uint8_t* nonce, std::span<const uint8_t> aad, std::span<const uint8_t> in,
          uint8_t* out, uint8_t* tag);
// Decrypts in into out (out may be in.data()); false when the tag does not check, in which case
// out holds arbitrary bytes.
[[nodiscard]] bool open(const Key& key, const uint8_t* nonce, std::span<const uint8_t> aad,
                        std::span<const uint8_t> in, uint8_t* out, const uint8_t* tag);

}  // namespace pelk::cipher::gcm
