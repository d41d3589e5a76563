/*
 * Derives a 16-byte key from one HMAC-SHA-256 digest: the first half becomes the key, and the full
 * digest is wiped.
 */
#include "smb/protocol/auth/kdf.h"

#include <algorithm>

#include "platform/crypto.h"

namespace pelk::smb {

SecretKey smb2_kdf(std::span<const uint8_t> key, std::span<const uint8_t> label, std::span<const uint8_t> context) {
  static constexpr uint8_t kCounter[] = {0, 0, 0, 1};
  static constexpr uint8_t kSeparator[] = {0};
  // The output length, 128 bits, as a big-endian 32-bit number.
  static constexpr uint8_t kLengthInBits[] = {0, 0, 0, 0x80};
  auto full = platform::hmac_sha256(key, {kCounter, label, kSeparator, context, kLengthInBits});
  std::array<uint8_t, 16> first{};
  std::copy_n(full.begin(), first.size(), first.begin());
  OPENSSL_cleanse(full.data(), full.size());
  return SecretKey::take(first);
}

}  // namespace pelk::smb
