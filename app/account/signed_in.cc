/*
 * Keeps a finished sign-in as one JSON record in the keychain and reads it back. Saving writes the
 * fields as text under a fixed account name; reading takes the same path backwards and checks that
 * each required key is there and is a text before it accepts the record. A record that cannot be
 * decoded is logged and treated as if none were stored, while a keychain that cannot be read stays
 * an error until load() turns that into nothing as well.
 */
#include "app/account/signed_in.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>

#include "app/account/account_log.h"
#include "app/account/internet_date.h"

namespace pelk::app::account {
namespace {

using Json = nlohmann::json;
using Clock = std::chrono::system_clock;

// Only "YYYY-MM-DDTHH:MM:SSZ": whole seconds in UTC.
std::optional<Clock::time_point> parseIsoSeconds(const std::string& text) {
  // The length is checked first, so the loop and the substr calls below stay within the text.
  if (text.size() != 20) return std::nullopt;
  // A 'd' stands for a digit and every other character for itself. After this check std::stoi only
  // sees digits and cannot throw.
  static constexpr char kShape[] = "dddd-dd-ddTdd:dd:ddZ";
  for (size_t i = 0; i < 20; ++i) {
    if (kShape[i] == 'd' ? !(text[i] >= '0' && text[i] <= '9') : text[i] != kShape[i]) return std::nullopt;
  }
  std::tm utc{};
  // std::tm counts years from 1900 and months from zero: 2031-05-06 becomes 131, 4 and 6.
  utc.tm_year = std::stoi(text.substr(0, 4)) - 1900;
  utc.tm_mon = std::stoi(text.substr(5, 2)) - 1;
  utc.tm_mday = std::stoi(text.substr(8, 2));
  utc.tm_hour = std::stoi(text.substr(11, 2));
  utc.tm_min = std::stoi(text.substr(14, 2));
  utc.tm_sec = std::stoi(text.substr(17, 2));
  // A second of 60 is let through, as in a leap second, and timegm carries it into the next
  // minute.
  if (utc.tm_mon > 11 || utc.tm_mday < 1 || utc.tm_hour > 23 || utc.tm_min > 59 || utc.tm_sec > 60) return std::nullopt;
  // timegm rewrites the fields it is given, so the month and day are kept for comparison: 30
  // February 2031 comes back as 2 March.
  const int month = utc.tm_mon, day = utc.tm_mday;
  const std::time_t whole = timegm(&utc);
  // timegm carries an impossible day (February 30) into the next month: refuse it.
  if (utc.tm_mon != month || utc.tm_mday != day) return std::nullopt;
  return Clock::from_time_t(whole);
}

// The descriptions name keys only, never values: a record holds a session token.
Result<std::string, std::string> text(const Json& object, const char* key) {
  // A null value is present but not a text, so a required key set to null is refused too.
  auto it = object.find(key);
  if (it == object.end()) return Err(std::string("the key \"") + key + "\" is missing");
  if (!it->is_string()) return Err(std::string("the value of \"") + key + "\" is not a text");
  return it->get<std::string>();
}

// Unlike text(), this takes a missing key and a null alike as absent. A value of another type is
// still an error, not dropped.
Result<std::optional<std::string>, std::string> optionalText(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return Err(std::string("the value of \"") + key + "\" is not a text");
  return std::optional<std::string>(it->get<std::string>());
}

}  // namespace

// The keys written here are the ones fromJSON looks up, so a renamed key has to change in both.
std::string SignedIn::json() const {
  Json j = Json::object();
  j["gateway"] = gateway;
  j["identityID"] = identityID;
  j["email"] = email;
  j["deviceID"] = deviceID;
  j["orgID"] = orgID;
  j["orgName"] = orgName;
  j["role"] = role;
  j["token"] = token;
  j["sessionID"] = sessionID;
  // The expiry has to be written in whole seconds of UTC, because parseIsoSeconds accepts nothing
  // else. A fraction such as .250 is therefore not there after a reload.
  j["expiresAt"] = internetDateText(expiresAt);
  if (name) j["name"] = *name;
  if (picture) j["picture"] = *picture;
  if (webSession) j["webSession"] = *webSession;
  return j.dump();
}

Result<SignedIn, std::string> SignedIn::fromJSON(std::string_view bytes) {
  // With exceptions turned off, a text that does not parse gives a discarded value, which the next
  // line turns into an error.
  Json j = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return Err(std::string("the record is not JSON"));
  // Without this check a list or a number would be reported as a missing "gateway" key.
  if (!j.is_object()) return Err(std::string("the record is not a JSON object"));
  SignedIn s;
  // The two arrays are matched by position, fields[i] with keys[i]. All the targets are strings,
  // so a wrong order would compile and put, say, the token into the role.
  std::string* const fields[] = {&s.gateway, &s.identityID, &s.email,   &s.deviceID, &s.orgID,
                                 &s.orgName, &s.role,       &s.token,   &s.sessionID};
  const char* const keys[] = {"gateway", "identityID", "email", "deviceID", "orgID", "orgName", "role", "token",
                              "sessionID"};
  for (size_t i = 0; i < std::size(keys); ++i) {
    auto t = text(j, keys[i]);
    if (!t) return std::move(t).failure();
    *fields[i] = std::move(*t);
  }
  auto expires = text(j, "expiresAt");
  if (!expires) return std::move(expires).failure();
  auto when = parseIsoSeconds(*expires);
  if (!when) return Err(std::string("\"expiresAt\" is not a date in whole seconds of UTC"));
  s.expiresAt = *when;
  // Paired by position as well, with the optional reader.
  std::optional<std::string>* const optionals[] = {&s.name, &s.picture, &s.webSession};
  const char* const optional_keys[] = {"name", "picture", "webSession"};
  for (size_t i = 0; i < std::size(optional_keys); ++i) {
    auto t = optionalText(j, optional_keys[i]);
    if (!t) return std::move(t).failure();
    *optionals[i] = std::move(*t);
  }
  return s;
}

// Gives three outcomes: an error when the keychain cannot be read, an empty value when nothing
// usable is stored, and the record otherwise. Callers that must tell a failed keychain from a
// missing sign-in use this rather than load().
Result<std::optional<SignedIn>, std::string> SignedIn::read(const KeychainSecrets& vault) {
  auto stored = vault.read(kSignedInAccount);
  if (!stored) return Err(stored.error().description());
  if (!stored->has_value()) return std::optional<SignedIn>();
  auto decoded = fromJSON(**stored);
  if (!decoded) {
    // The reason can be logged as public because the decoding errors name keys and never values.
    accountLog().error("session decode failed: %{public}s", decoded.error());
    return std::optional<SignedIn>();
  }
  return std::optional<SignedIn>(std::move(*decoded));
}

std::optional<SignedIn> SignedIn::load(const KeychainSecrets& vault) {
  auto stored = read(vault);
  if (!stored) {
    accountLog().error("session read failed: %{public}s", stored.error());
    return std::nullopt;
  }
  return std::move(*stored);
}

// Writes under the account name that read() uses, and leaves a failure to the caller without
// logging it.
Result<void, DeviceIdentityError> SignedIn::save(const KeychainSecrets& vault) const {
  return vault.write(json(), kSignedInAccount);
}

}  // namespace pelk::app::account
