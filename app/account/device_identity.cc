/*
 * Turns the private keys stored in the keychain into public keys, signatures and shared secrets.
 * Asking for a public key goes through a path that makes and stores a missing key, while signing
 * and agreeing only read, so a public-key call has to come first on a new device. Private bytes
 * travel in a move-only holder that wipes itself, and each operation treats an empty result from
 * the curve functions as an unusable key.
 */
#include "app/account/device_identity.h"

#include <openssl/crypto.h>

#include <optional>

namespace pelk::app::account {
namespace {

// Private bytes read from or made for the keychain, wiped when they go out of scope.
class KeyBytes {
 public:
  KeyBytes() = default;
  explicit KeyBytes(std::string bytes) : bytes_(std::move(bytes)) {}
  // Not copyable, so private bytes are not duplicated by accident. A move leaves its source with
  // size zero.
  KeyBytes(const KeyBytes&) = delete;
  KeyBytes& operator=(const KeyBytes&) = delete;
  KeyBytes(KeyBytes&& o) noexcept : bytes_(std::move(o.bytes_)) { o.bytes_.clear(); }
  // OPENSSL_cleanse is used because a plain memset just before destruction could be optimised
  // away.
  ~KeyBytes() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }

  std::span<const uint8_t> span() const {
    return {reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size()};
  }
  std::string_view view() const { return bytes_; }
  int64_t size() const { return static_cast<int64_t>(bytes_.size()); }

 private:
  std::string bytes_;
};

using MakeKey = std::optional<Key32> (*)();

// The stored bytes of an account, or nothing when absent.
Result<std::optional<KeyBytes>, DeviceIdentityError> readKey(const KeychainStore& store, std::string_view account) {
  auto read = store.read(account);
  if (!read) return std::move(read).failure();
  // Absence is a success holding an empty optional, distinct from a store failure. Callers depend
  // on this: readOrMake makes a key only for absence, never because a read failed.
  if (!read->has_value()) return std::optional<KeyBytes>();
  return std::optional<KeyBytes>(KeyBytes(std::move(**read)));
}

// The stored bytes of an account, made and written first when absent.
Result<KeyBytes, DeviceIdentityError> readOrMake(const KeychainStore& store, std::string_view account, MakeKey make,
                                                 std::string_view name) {
  auto read = readKey(store, account);
  if (!read) return std::move(read).failure();
  // Returned whatever its length. A damaged item, say of 31 bytes, is never replaced here; the
  // caller finds it unusable when it derives the public key.
  if (read->has_value()) return std::move(**read);
  std::optional<Key32> made = make();
  // A library that cannot make a key leaves nothing usable: reported like an unusable key.
  if (!made) return Err(DeviceIdentityError::storedKeyUnusable(std::string(name), 0));
  // The size is passed explicitly because key bytes may include zeros, which would end a C string
  // early.
  KeyBytes bytes(std::string(reinterpret_cast<const char*>(made->data()), made->size()));
  OPENSSL_cleanse(made->data(), made->size());
  // Stored before it is returned, so no public key is given out for a private key that failed to
  // be saved.
  auto written = store.write(bytes.view(), account);
  if (!written) return std::move(written).failure();
  return bytes;
}

}  // namespace

Result<std::pair<std::string, std::string>, DeviceIdentityError> DeviceIdentity::publicKeys() const {
  auto sealing = readOrMake(store, kSealingAccount, x25519NewPrivate, "sealing");
  if (!sealing) return std::move(sealing).failure();
  auto signing = readOrMake(store, kSigningAccount, ed25519NewPrivate, "signing");
  if (!signing) return std::move(signing).failure();
  // Deriving the public key doubles as the check on the stored bytes; the error then carries the
  // length actually found.
  std::optional<Key32> sealing_public = x25519PublicOf(sealing->span());
  if (!sealing_public) return Err(DeviceIdentityError::storedKeyUnusable("sealing", sealing->size()));
  std::optional<Key32> signing_public = ed25519PublicOf(signing->span());
  if (!signing_public) return Err(DeviceIdentityError::storedKeyUnusable("signing", signing->size()));
  if (*sealing_public == *signing_public) return Err(DeviceIdentityError{DeviceIdentityError::KeysNotDistinct{}});
  return std::pair(base64(*sealing_public), base64(*signing_public));
}

Result<Key32, DeviceIdentityError> DeviceIdentity::sealingPublicKey() const {
  auto sealing = readOrMake(store, kSealingAccount, x25519NewPrivate, "sealing");
  if (!sealing) return std::move(sealing).failure();
  std::optional<Key32> pub = x25519PublicOf(sealing->span());
  if (!pub) return Err(DeviceIdentityError::storedKeyUnusable("sealing", sealing->size()));
  return *pub;
}

Result<Signature64, DeviceIdentityError> DeviceIdentity::sign(std::string_view text) const {
  // Reads without making: a new key here would sign, but not as the key this device enrolled with.
  // An absent key is reported as length 0.
  auto signing = readKey(store, kSigningAccount);
  if (!signing) return std::move(signing).failure();
  if (!signing->has_value()) return Err(DeviceIdentityError::storedKeyUnusable("signing", 0));
  const KeyBytes& key = **signing;
  std::optional<Signature64> sig = ed25519Sign(key.span(), text);
  if (!sig) return Err(DeviceIdentityError::storedKeyUnusable("signing", key.size()));
  return *sig;
}

Result<Key32, DeviceIdentityError> DeviceIdentity::agreement(std::span<const uint8_t> peer_public) const {
  const auto peer_length = static_cast<int64_t>(peer_public.size());
  if (peer_public.size() != 32) return Err(DeviceIdentityError::storedKeyUnusable("stanza sender public", peer_length));
  auto sealing = readKey(store, kSealingAccount);
  if (!sealing) return std::move(sealing).failure();
  if (!sealing->has_value()) return Err(DeviceIdentityError::storedKeyUnusable("sealing", 0));
  const KeyBytes& key = **sealing;
  // Checks this device's own key first, so that a failure of the agreement below can be put down
  // to the peer. A 31-byte stored key gives "sealing", 31; a 32-byte peer key that the agreement
  // refuses gives "stanza sender public", 32.
  if (!x25519PublicOf(key.span())) return Err(DeviceIdentityError::storedKeyUnusable("sealing", key.size()));
  std::optional<Key32> secret = x25519Agree(key.span(), peer_public);
  if (!secret) return Err(DeviceIdentityError::storedKeyUnusable("stanza sender public", peer_length));
  return *secret;
}

}  // namespace pelk::app::account
