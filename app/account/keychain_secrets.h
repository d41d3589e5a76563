// The session vault: the sign-in's small records that must outlive a quit, one keychain item per
// record under the service "com.omberlux.pelkos.session", with the device keys' access group.
// It stores opaque bytes; each record's owner encodes its own value. No state of its own: every
// call builds its query afresh. Any number of vaults may exist; two writing one account leave the
// last write.
// Thread-safety: as the keychain calls given; the default one serialises its calls.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/account/device_identity_error.h"
#include "app/account/keychain_store.h"
#include "platform/result.h"

namespace pelk::app::account {

inline constexpr std::string_view kSessionService = "com.omberlux.pelkos.session";

class KeychainSecrets {
 public:
  KeychainSecrets() : KeychainSecrets(processKeychain()) {}
  explicit KeychainSecrets(std::shared_ptr<desktop::Keychain> calls) : calls(std::move(calls)) {}

  static desktop::KeychainQuery query(std::string_view account);

  // The bytes, nothing when absent; otherwise keychainRefused("read " + account, status).
  Result<std::optional<std::string>, DeviceIdentityError> read(std::string_view account) const;
  // Replaces or adds; keychainRefused("write " + account, status).
  Result<void, DeviceIdentityError> write(std::string_view bytes, std::string_view account) const;
  // A missing item is success; keychainRefused("remove " + account, status).
  Result<void, DeviceIdentityError> remove(std::string_view account) const;

  std::shared_ptr<desktop::Keychain> calls;
};

}  // namespace pelk::app::account
