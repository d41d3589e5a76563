/*
 * Spells a SHA-256 digest as 64 hexadecimal digits and keeps the first 16, which stand for its
 * first 8 bytes, behind "mac-".
 */
#include "app/account/recipient_id.h"

#include <cstdio>

#include "platform/crypto.h"

namespace pelk::app::account {

std::array<std::string, 32> hexDigits(const std::array<uint8_t, 32>& digest) {
  std::array<std::string, 32> out;
  for (size_t i = 0; i < digest.size(); ++i) {
    // Two digits and the closing NUL. The 02 in the format keeps a leading zero, so byte 10 gives
    // "0a" and each byte fills exactly two places.
    char two[3];
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    out[i] = two;
  }
  return out;
}

std::string recipientID(std::span<const uint8_t> public_raw) {
  std::string hex;
  for (const auto& two : hexDigits(platform::sha256(public_raw))) hex += two;
  return "mac-" + hex.substr(0, 16);
}

}  // namespace pelk::app::account
