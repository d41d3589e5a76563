/*
 * Stores session records as keychain items and turns keychain statuses into results. Each
 * operation builds its query through `query`, so all of them address the same item for one account
 * name.
 */
#include "app/account/keychain_secrets.h"

namespace pelk::app::account {

// Starts from the device keys' query and changes just the service. The access group stays shared,
// while a key and a record of one account name remain separate items.
desktop::KeychainQuery KeychainSecrets::query(std::string_view account) {
  desktop::KeychainQuery q = KeychainStore::query(account);
  q.service = std::string(kSessionService);
  return q;
}

Result<std::optional<std::string>, DeviceIdentityError> KeychainSecrets::read(std::string_view account) const {
  std::string data;
  int32_t status = calls->copy(query(account), &data);
  if (status == desktop::kKeychainSuccess) return std::optional<std::string>(std::move(data));
  // Absence is an answer, not an error: a success holding an empty optional.
  if (status == desktop::kKeychainItemNotFound) return std::optional<std::string>();
  return Err(DeviceIdentityError::keychainRefused("read " + std::string(account), status));
}

Result<void, DeviceIdentityError> KeychainSecrets::write(std::string_view bytes, std::string_view account) const {
  const desktop::KeychainQuery q = query(account);
  int32_t status = calls->update(q, bytes);
  // Adds only when there was nothing to update. The add's status replaces the update's, so the
  // check below covers whichever call came last.
  if (status == desktop::kKeychainItemNotFound) status = calls->add(q, bytes);
  if (status != desktop::kKeychainSuccess)
    return Err(DeviceIdentityError::keychainRefused("write " + std::string(account), status));
  return {};
}

Result<void, DeviceIdentityError> KeychainSecrets::remove(std::string_view account) const {
  int32_t status = calls->remove(query(account));
  if (status != desktop::kKeychainSuccess && status != desktop::kKeychainItemNotFound)
    return Err(DeviceIdentityError::keychainRefused("remove " + std::string(account), status));
  return {};
}

}  // namespace pelk::app::account
