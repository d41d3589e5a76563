// Cipher: the holder of a drive's 32-byte key and the one place keys are derived from it.
//
// Four kinds of sealing, each under keys of its own:
//  - blocks (seal, open): convergent; key and nonce are functions of the block hash, so equal
//    plaintexts under one drive key give equal sealed bytes on every Mac. A sealed block is the
//    12-byte nonce, the ciphertext and the 16-byte tag (plaintext length + 28).
//  - snapshots (seal_snapshot, open_snapshot and their in-place forms): a fresh random nonce and
//    associated data chosen by the caller.
//  - presence names: a name of at most 255 bytes in a fixed 284-byte form that hides its length.
//  - two public values: the snapshot namespace and the names check of block-file names.
//
// Every call derives what it needs from the key afresh; nothing derived is kept.
//
// Thread-safety: a Cipher is immutable; any number of threads may use it, or copies of it, at once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "daemon/core/sealing/cipher/derive.h"
#include "platform/crypto.h"
#include "platform/io_error.h"
#include "platform/result.h"

namespace pelk::envelope {
class Envelope;
}

namespace pelk::cipher {

using platform::Bytes;

// Every failed open is this one error: too short, wrong nonce, wrong key, wrong hash, changed bytes,
// wrong associated data, or bytes that do not hash to the block's name.
struct OpenError {
  static constexpr std::string_view kText = "ciphertext failed authentication (wrong key, wrong hash, or tampered)";
  std::string_view text() const { return kText; }
  std::string_view debug() const { return "OpenError"; }
};

inline constexpr size_t kSealedPresenceNameBytes = 284;
inline constexpr size_t kPresenceNameMaxBytes = 255;

class Cipher {
 public:
  explicit Cipher(const Key& drive_key) : key_(drive_key) {}

  // The sealed block, or an error of kind invalid data (EBADMSG) "refusing to seal {n} bytes that do
  // not hash to {hash}" when the plaintext's BLAKE3 hash is not `hash`.
  IoResult<Bytes> seal(const Hash& hash, std::span<const uint8_t> plaintext) const;
  // The plaintext of a sealed block. Beyond the tag, the plaintext's own hash must equal `hash`: a
  // holder of the drive key who sealed other bytes under that hash is refused too.
  Result<Bytes, OpenError> open(const Hash& hash, std::span<const uint8_t> sealed) const;

  // A new buffer holding the sealed snapshot (plaintext length + 28), or the error of reading
  // random bytes.
  IoResult<Bytes> seal_snapshot(std::span<const uint8_t> aad, std::span<const uint8_t> plaintext) const;
  // The buffer's first 12 bytes are reserved for the nonce and the plaintext follows them; on success
  // the buffer holds the sealed snapshot. Fails with the error of reading random bytes (or EINVAL
  // for a buffer too short to hold a nonce), leaving the buffer as it was.
  IoResult<void> seal_snapshot_in_place(std::span<const uint8_t> aad, Bytes& buffer) const;
  Result<Bytes, OpenError> open_snapshot(std::span<const uint8_t> aad, std::span<const uint8_t> sealed) const;
  // On success the buffer is shortened by the tag and still begins with the 12 nonce bytes; the
  // plaintext is the rest. On failure it holds arbitrary bytes.
  Result<void, OpenError> open_snapshot_in_place(std::span<const uint8_t> aad, Bytes& buffer) const;

  // 32 lowercase hexadecimal characters naming the drive's snapshots and manifests.
  std::string snapshot_namespace() const;
  // 16 lowercase hexadecimal characters a store's marker records for its block-file names.
  std::string names_check() const;
  // The AES-256 key of block-file names.
  Key name_key() const;

  // The 284 sealed bytes, or nothing when the name is longer than 255 bytes.
  std::optional<Bytes> seal_presence_name(std::span<const uint8_t> context, std::string_view name) const;
  // The name, or nothing for input of the wrong length, a failed tag or a name that is not UTF-8.
  std::optional<std::string> open_presence_name(std::span<const uint8_t> context,
                                                std::span<const uint8_t> sealed) const;

  // Seals this drive key for a Mac: envelope::Envelope::add_x25519 with this key. Defined with the
  // envelope code (library pelk_core_envelope).
  IoResult<void> grant_x25519(envelope::Envelope& envelope, std::string_view recipient,
                              const Key& recipient_public) const;

 private:
  Key key_;
};

}  // namespace pelk::cipher
