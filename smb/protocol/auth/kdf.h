// The key derivation of SMB 3.x signing keys: SP800-108 in counter mode with HMAC-SHA-256 as its
// PRF, one iteration, a 32-bit counter and a 128-bit result.
//
// Thread-safety: pure functions over their arguments.
#pragma once

#include <cstdint>
#include <span>

#include "smb/protocol/auth/secret_key.h"

namespace pelk::smb {

// The labels and context the dialects derive their signing key with. Each label carries its own
// terminating zero byte (the derivation adds one more after it).
inline constexpr uint8_t kSigningLabel311[] = {'S', 'M', 'B', 'S', 'i', 'g', 'n', 'i', 'n', 'g', 'K', 'e', 'y', 0};
inline constexpr uint8_t kSigningLabel30[] = {'S', 'M', 'B', '2', 'A', 'E', 'S', 'C', 'M', 'A', 'C', 0};
inline constexpr uint8_t kSigningContext30[] = {'S', 'm', 'b', 'S', 'i', 'g', 'n', 0};

// The first 16 bytes of HMAC-SHA-256(key, 00 00 00 01 | label | 00 | context | 00 00 00 80).
SecretKey smb2_kdf(std::span<const uint8_t> key, std::span<const uint8_t> label, std::span<const uint8_t> context);

}  // namespace pelk::smb
