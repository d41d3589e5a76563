/*
 * Computes, writes and checks the 16-byte signature in the message header. Signing and verifying
 * share the piecewise MAC function, which feeds zeros in place of the signature field, so they
 * agree whatever that field holds. The one-buffer overloads pass empty spans for the other pieces.
 * The length checks sit in sign and verify, ahead of the MAC, which does none itself.
 */
#include "smb/protocol/auth/signing.h"

#include <openssl/crypto.h>

#include <algorithm>

#include "platform/crypto.h"

namespace pelk::smb::sign {

std::array<uint8_t, 16> compute_mac_zeroed_signature(std::span<const uint8_t> head, std::span<const uint8_t> rest,
                                                     std::span<const uint8_t> padding, std::span<const uint8_t, 16> key,
                                                     bool aes_cmac) {
  static constexpr uint8_t kZeroSignature[kSignatureSize] = {};
  // The field is skipped rather than cleared: a 200-byte head gives parts of 48, 16 zero and 136
  // bytes. Both slices need a head of at least 64 bytes.
  const platform::ByteParts parts = {head.first(kSignatureOffset), kZeroSignature, head.subspan(kHeaderSize), rest,
                                     padding};
  if (aes_cmac) return platform::aes128_cmac(key, parts);
  auto full = platform::hmac_sha256(key, parts);
  std::array<uint8_t, 16> out{};
  // HMAC-SHA-256 yields 32 bytes; the signature is the first 16.
  std::copy_n(full.begin(), out.size(), out.begin());
  return out;
}

std::array<uint8_t, 16> compute_mac_zeroed_signature(std::span<const uint8_t> message, std::span<const uint8_t, 16> key,
                                                     bool aes_cmac) {
  return compute_mac_zeroed_signature(message, {}, {}, key, aes_cmac);
}

ProtoResult<void> sign(std::span<uint8_t> head, std::span<const uint8_t> rest, std::span<const uint8_t> padding,
                       std::span<const uint8_t, 16> key, bool aes_cmac) {
  if (head.size() < kHeaderSize) return crypto_failure("message too short to sign");
  auto signature = compute_mac_zeroed_signature(head, rest, padding, key, aes_cmac);
  // Only `head` is modified, and only once the MAC is complete.
  std::copy(signature.begin(), signature.end(), head.begin() + kSignatureOffset);
  return {};
}

ProtoResult<void> sign(std::span<uint8_t> message, std::span<const uint8_t, 16> key, bool aes_cmac) {
  return sign(message, {}, {}, key, aes_cmac);
}

ProtoResult<void> verify(std::span<const uint8_t> message, std::span<const uint8_t, 16> key, bool aes_cmac) {
  if (message.size() < kHeaderSize) return crypto_failure("message too short to verify");
  auto signature = compute_mac_zeroed_signature(message, key, aes_cmac);
  if (CRYPTO_memcmp(signature.data(), message.data() + kSignatureOffset, kSignatureSize) != 0)
    return crypto_failure("signature mismatch");
  return {};
}

}  // namespace pelk::smb::sign
