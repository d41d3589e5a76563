// This device's two key pairs, made once and kept in the keychain: the X25519 sealing key that
// drive keys are sealed to and the Ed25519 signing key that answers the gateway's challenges. No
// key is held in memory between calls: every operation reads its item again, and the private bytes
// it read are wiped before it returns. Nothing here logs, and no error carries key bytes.
// Thread-safety: as its store; calls are synchronous.
#pragma once

#include <string>
#include <string_view>
#include <span>
#include <utility>

#include "app/account/curve25519.h"
#include "app/account/device_identity_error.h"
#include "app/account/keychain_store.h"
#include "platform/result.h"

namespace pelk::app::account {

class DeviceIdentity {
 public:
  DeviceIdentity() = default;
  explicit DeviceIdentity(KeychainStore store) : store(std::move(store)) {}

  // The base64 texts of the sealing and the signing public key, in that order; makes and writes
  // a missing key first (a key written stays when a later step fails).
  Result<std::pair<std::string, std::string>, DeviceIdentityError> publicKeys() const;
  // The raw sealing public key; makes the sealing key when missing.
  Result<Key32, DeviceIdentityError> sealingPublicKey() const;
  // The signature over the text's UTF-8 bytes; never makes a key.
  Result<Signature64, DeviceIdentityError> sign(std::string_view text) const;
  // The raw X25519 secret shared with a peer's public key; never makes a key. A peer key that is
  // not 32 bytes fails before the keychain is asked.
  Result<Key32, DeviceIdentityError> agreement(std::span<const uint8_t> peer_public) const;

  KeychainStore store;
};

}  // namespace pelk::app::account
