/*
 * Turns an account name into a keychain query and the keychain's status codes into results.
 * Reading and writing build the same query, so an item is found again only while its service,
 * account and access group all stay unchanged. Stores not given a keychain of their own share the
 * single one made here.
 */
#include "app/account/keychain_store.h"

#include <openssl/crypto.h>

#include <mutex>

#ifndef PELK_SIGNING_TEAM
#define PELK_SIGNING_TEAM "UNSIGNED"
#endif

namespace pelk::app::account {

std::string keychainAccessGroup() { return std::string(PELK_SIGNING_TEAM) + ".com.omberlux.pelkos"; }

std::shared_ptr<desktop::Keychain> processKeychain() {
  static std::once_flag once;
  static std::shared_ptr<desktop::Keychain> keychain;
  // Threads arriving together wait until one has made the keychain; if making it throws, the next
  // call tries again.
  std::call_once(once, [] { keychain = desktop::makeKeychain(); });
  return keychain;
}

desktop::KeychainQuery KeychainStore::query(std::string_view account) {
  return {std::string(kDeviceIdentityService), std::string(account), keychainAccessGroup()};
}

Result<std::optional<std::string>, DeviceIdentityError> KeychainStore::read(std::string_view account) const {
  std::string data;
  int32_t status = calls_->copy(query(account), &data);
  if (status == desktop::kKeychainSuccess) return std::optional<std::string>(std::move(data));
  // Wipes whatever a failed copy left behind before the string's memory is freed, in a way the
  // optimiser cannot drop.
  OPENSSL_cleanse(data.data(), data.size());
  if (status == desktop::kKeychainItemNotFound) return std::optional<std::string>();
  return Err(DeviceIdentityError::keychainRefused("read " + std::string(account), status));
}

Result<void, DeviceIdentityError> KeychainStore::write(std::string_view bytes, std::string_view account) const {
  int32_t status = calls_->add(query(account), bytes);
  if (status != desktop::kKeychainSuccess)
    return Err(DeviceIdentityError::keychainRefused("write " + std::string(account), status));
  return {};
}

}  // namespace pelk::app::account
