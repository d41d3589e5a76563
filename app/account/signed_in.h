// This device's signed-in device session, kept as JSON in the session vault's "signed-in" record.
// Its token is the device session token, the bearer of every later gateway call for this device.
// Thread-safety: values; load and save are as safe as the vault they are given.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "app/account/device_identity_error.h"
#include "app/account/keychain_secrets.h"
#include "platform/result.h"

namespace pelk::app::account {

inline constexpr std::string_view kSignedInAccount = "signed-in";

struct SignedIn {
  std::string gateway;
  std::string identityID;
  std::string email;
  std::string deviceID;
  std::string orgID;
  std::string orgName;
  std::string role;
  std::string token;
  std::string sessionID;
  std::chrono::system_clock::time_point expiresAt;
  std::optional<std::string> name;
  std::optional<std::string> picture;
  std::optional<std::string> webSession;

  bool operator==(const SignedIn&) const = default;

  // The JSON object: texts as strings, expiresAt as "YYYY-MM-DDTHH:MM:SSZ" (a fraction of a second
  // is dropped), the three optional keys left out when absent.
  std::string json() const;
  // The record, or why the bytes are not one (not JSON, a required key missing, a wrong type, a
  // date in any other form, a fraction included). Keys not listed are ignored.
  static Result<SignedIn, std::string> fromJSON(std::string_view bytes);

  // The stored session, or absent: a refused read logs "session read failed: …" and an undecodable
  // record "session decode failed: …" (category "account", error level), leaving the item alone.
  static std::optional<SignedIn> load(const KeychainSecrets& vault);
  // The same, except that a refused read (a locked or silent keyring) is not taken for no session:
  // it fails with the vault's description and logs nothing, so a caller that holds a session can
  // keep it and ask again later. Absent and undecodable both answer none, as load does.
  static Result<std::optional<SignedIn>, std::string> read(const KeychainSecrets& vault);
  // Writes the record in place of the stored one; a refused write is keychainRefused("write signed-in", status).
  Result<void, DeviceIdentityError> save(const KeychainSecrets& vault) const;
};

}  // namespace pelk::app::account
