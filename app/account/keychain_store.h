// The store of this device's keys: one keychain item per key under the service
// "com.omberlux.pelkos.device-identity". It only adds: a key is made once and never replaced, so
// writing over an existing item fails with the duplicate status and leaves its bytes as they were.
// The keychain calls are injectable (an in-memory table in tests); by default they go to the
// process's keychain, the Secret Service unless the file store was explicitly opted into (which
// the keychain layer says in the log).
// Thread-safety: as the keychain given; the default one serialises its calls and any thread may use it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/account/device_identity_error.h"
#include "platform/desktop/keychain.h"
#include "platform/result.h"

namespace pelk::app::account {

// The suite's keychain access group: the signing team's identifier followed by
// ".com.omberlux.pelkos", one build setting shared by the device keys and the session vault.
std::string keychainAccessGroup();

// The process's keychain, made at the first call and shared by every store and vault.
std::shared_ptr<desktop::Keychain> processKeychain();

inline constexpr std::string_view kDeviceIdentityService = "com.omberlux.pelkos.device-identity";
inline constexpr std::string_view kSealingAccount = "sealing-x25519";
inline constexpr std::string_view kSigningAccount = "signing-ed25519";

class KeychainStore {
 public:
  KeychainStore() : KeychainStore(processKeychain()) {}
  explicit KeychainStore(std::shared_ptr<desktop::Keychain> calls) : calls_(std::move(calls)) {}

  // The attributes that name the item of an account.
  static desktop::KeychainQuery query(std::string_view account);

  // The stored bytes, nothing when the item is absent; any other answer is keychainRefused
  // ("read " + account, status).
  Result<std::optional<std::string>, DeviceIdentityError> read(std::string_view account) const;
  // Adds the item; any answer but success (the duplicate status included) is keychainRefused
  // ("write " + account, status).
  Result<void, DeviceIdentityError> write(std::string_view bytes, std::string_view account) const;

 private:
  std::shared_ptr<desktop::Keychain> calls_;
};

}  // namespace pelk::app::account
