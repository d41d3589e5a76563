// A 16-byte secret of the logon: an NT hash, a session key, a signing key. Every copy is wiped when
// it goes, and there is deliberately no way to print one: none of them may reach a log line.
//
// Thread-safety: a value type; share it like any other.
#pragma once

#include <openssl/crypto.h>

#include <array>
#include <cstdint>
#include <span>

namespace pelk::smb {

class SecretKey {
 public:
  SecretKey() = default;
  explicit SecretKey(std::span<const uint8_t, 16> bytes) { std::copy(bytes.begin(), bytes.end(), bytes_.begin()); }
  // Takes the bytes of a freshly computed array and wipes the array, so no stray copy is left.
  static SecretKey take(std::array<uint8_t, 16>& bytes) {
    SecretKey key{std::span<const uint8_t, 16>(bytes)};
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return key;
  }
  SecretKey(const SecretKey&) = default;
  SecretKey& operator=(const SecretKey&) = default;
  ~SecretKey() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }

  std::span<const uint8_t, 16> bytes() const { return bytes_; }
  std::span<uint8_t, 16> mutable_bytes() { return bytes_; }

  bool operator==(const SecretKey&) const = default;

 private:
  std::array<uint8_t, 16> bytes_{};
};

}  // namespace pelk::smb
