/*
 * Seals and opens blocks, snapshots and presence names with AES-GCM, laying each out as nonce,
 * ciphertext, tag. The kinds differ mainly in where the nonce comes from: a block's follows from
 * its hash, a snapshot's is random, and a presence name's is a keyed hash of its padded record.
 * The opening methods rebuild the key from the drive key and the caller's hash or context, so the
 * caller must supply the same values as at sealing.
 */
#include "daemon/core/sealing/cipher/cipher.h"

#include <openssl/crypto.h>

#include <cerrno>
#include <cstring>

#include "daemon/core/sealing/cipher/contexts.h"
#include "daemon/core/sealing/cipher/fresh.h"
#include "daemon/core/sealing/cipher/gcm.h"
#include "platform/unicode.h"

namespace pelk::cipher {
namespace {

using gcm::kNonceBytes;
using gcm::kOverhead;
using gcm::kTagBytes;

// One length byte plus up to 255 name bytes; with the 28 bytes of nonce and tag this gives the 284
// of kSealedPresenceNameBytes.
constexpr size_t kNameRecordBytes = 256;

std::span<const uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

Key block_key(const Key& drive_key, const Hash& hash) { return keyed_hash(drive_key, hash); }

std::array<uint8_t, kNonceBytes> block_nonce(const Key& block_key) {
  // The nonce is the first 12 bytes of a labelled hash under the block's own key. It can be fixed
  // per block because the key changes with the block hash too.
  Key full = keyed_hash(block_key, bytes_of(kBlockNonceLabel));
  std::array<uint8_t, kNonceBytes> nonce;
  std::memcpy(nonce.data(), full.data(), kNonceBytes);
  return nonce;
}

Key snapshot_key(const Key& drive_key) { return derive_key(kSnapshotKeyContext, drive_key); }

// Mixing the context into the key means that a name sealed for one context does not open under
// another.
Key presence_name_key(const Key& drive_key, std::span<const uint8_t> context) {
  return keyed_hash(derive_key(kPresenceKeyContext, drive_key), context);
}

}  // namespace

IoResult<Bytes> Cipher::seal(const Hash& hash, std::span<const uint8_t> plaintext) const {
  // Key and nonce both follow from the hash, so sealing two different plaintexts under one hash
  // would reuse a GCM key and nonce. Checking the plaintext first rules that out.
  if (!same(block_hash(plaintext), hash)) {
    return Err(IoError{EBADMSG, "refusing to seal " + std::to_string(plaintext.size()) +
                                    " bytes that do not hash to " + platform::to_hex(hash)});
  }
  Key bkey = block_key(key_, hash);
  auto nonce = block_nonce(bkey);
  // A plaintext of 1000 bytes gives 1028: nonce at 0 to 11, ciphertext at 12 to 1011, tag at 1012
  // to 1027.
  Bytes out(plaintext.size() + kOverhead);
  std::memcpy(out.data(), nonce.data(), kNonceBytes);
  gcm::seal(bkey, nonce.data(), hash, plaintext, out.data() + kNonceBytes, out.data() + kNonceBytes + plaintext.size());
  return out;
}

Result<Bytes, OpenError> Cipher::open(const Hash& hash, std::span<const uint8_t> sealed) const {
  // Keeps the size subtraction below from wrapping round; exactly 28 bytes is allowed and stands
  // for an empty block.
  if (sealed.size() < kOverhead) return Err(OpenError{});
  Key bkey = block_key(key_, hash);
  auto nonce = block_nonce(bkey);
  // Decryption below uses the derived nonce, not the stored one, so without this comparison a
  // changed nonce prefix would go unnoticed.
  if (CRYPTO_memcmp(sealed.data(), nonce.data(), kNonceBytes) != 0) return Err(OpenError{});
  size_t n = sealed.size() - kOverhead;
  Bytes plain(n);
  if (!gcm::open(bkey, nonce.data(), hash, sealed.subspan(kNonceBytes, n), plain.data(),
                 sealed.data() + kNonceBytes + n)) {
    return Err(OpenError{});
  }
  // The tag proves only that a holder of the drive key sealed these bytes for this hash; the bytes
  // must also be the ones the hash names.
  if (!same(block_hash(plain), hash)) return Err(OpenError{});
  return plain;
}

IoResult<Bytes> Cipher::seal_snapshot(std::span<const uint8_t> aad, std::span<const uint8_t> plaintext) const {
  Bytes buffer;
  // Room for the tag is reserved now, so the in-place call can grow the buffer without
  // reallocating.
  buffer.reserve(plaintext.size() + kOverhead);
  buffer.resize(kNonceBytes);
  buffer.insert(buffer.end(), plaintext.begin(), plaintext.end());
  PELK_TRY(seal_snapshot_in_place(aad, buffer));
  return buffer;
}

IoResult<void> Cipher::seal_snapshot_in_place(std::span<const uint8_t> aad, Bytes& buffer) const {
  if (buffer.size() < kNonceBytes) {
    return Err(IoError{EINVAL, "a snapshot buffer must begin with 12 bytes reserved for its nonce"});
  }
  std::array<uint8_t, kNonceBytes> nonce;
  // Drawn before the buffer is touched, so that a failure here leaves it unchanged.
  PELK_TRY(fresh_bytes(nonce));
  size_t n = buffer.size() - kNonceBytes;
  buffer.resize(buffer.size() + kTagBytes);
  std::memcpy(buffer.data(), nonce.data(), kNonceBytes);
  // Taken after the resize, which may move the storage and would leave an earlier pointer
  // dangling.
  uint8_t* body = buffer.data() + kNonceBytes;
  gcm::seal(snapshot_key(key_), nonce.data(), aad, {body, n}, body, body + n);
  return {};
}

Result<Bytes, OpenError> Cipher::open_snapshot(std::span<const uint8_t> aad, std::span<const uint8_t> sealed) const {
  Bytes buffer(sealed.begin(), sealed.end());
  PELK_TRY(open_snapshot_in_place(aad, buffer));
  buffer.erase(buffer.begin(), buffer.begin() + kNonceBytes);
  return buffer;
}

Result<void, OpenError> Cipher::open_snapshot_in_place(std::span<const uint8_t> aad, Bytes& buffer) const {
  if (buffer.size() < kOverhead) return Err(OpenError{});
  size_t n = buffer.size() - kOverhead;
  uint8_t* body = buffer.data() + kNonceBytes;
  if (!gcm::open(snapshot_key(key_), buffer.data(), aad, {body, n}, body, body + n)) return Err(OpenError{});
  // For 100 sealed bytes, n is 72 and 84 remain: the nonce and the plaintext.
  buffer.resize(buffer.size() - kTagBytes);
  return {};
}

std::string Cipher::snapshot_namespace() const {
  Key full = derive_key(kSnapshotNamespaceContext, key_);
  return platform::to_hex(std::span<const uint8_t>(full.data(), 16));
}

Key Cipher::name_key() const { return derive_key(kBlockNameContext, key_); }

std::string Cipher::names_check() const {
  return platform::to_hex(keyed_hash(name_key(), bytes_of(kNamesCheckText))).substr(0, 16);
}

std::optional<Bytes> Cipher::seal_presence_name(std::span<const uint8_t> context, std::string_view name) const {
  if (name.size() > kPresenceNameMaxBytes) return std::nullopt;
  // Zero-filled so the padding after the name is the same each time; the nonce is a hash of the
  // whole record, so stray bytes would change the sealed result.
  std::array<uint8_t, kNameRecordBytes> record{};
  record[0] = static_cast<uint8_t>(name.size());
  if (!name.empty()) std::memcpy(record.data() + 1, name.data(), name.size());
  Key key = presence_name_key(key_, context);
  // Equal names in one context seal to equal bytes, while a different name or length changes the
  // record and with it the nonce.
  Key full = keyed_hash(key, record);
  Bytes out(kSealedPresenceNameBytes);
  std::memcpy(out.data(), full.data(), kNonceBytes);
  gcm::seal(key, out.data(), context, record, out.data() + kNonceBytes, out.data() + kNonceBytes + kNameRecordBytes);
  return out;
}

std::optional<std::string> Cipher::open_presence_name(std::span<const uint8_t> context,
                                                      std::span<const uint8_t> sealed) const {
  if (sealed.size() != kSealedPresenceNameBytes) return std::nullopt;
  std::array<uint8_t, kNameRecordBytes> record;
  // The nonce is read from the sealed bytes, since it depends on the record that is still to be
  // decrypted.
  if (!gcm::open(presence_name_key(key_, context), sealed.data(), context, sealed.subspan(kNonceBytes, kNameRecordBytes),
                 record.data(), sealed.data() + kNonceBytes + kNameRecordBytes)) {
    return std::nullopt;
  }
  // The length byte is at most 255, so even the longest name ends at the record's last byte.
  std::string name(reinterpret_cast<const char*>(record.data()) + 1, record[0]);
  if (!platform::is_valid_utf8(name)) return std::nullopt;
  return name;
}

}  // namespace pelk::cipher
