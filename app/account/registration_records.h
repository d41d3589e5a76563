// The records kept around founding an organisation and leaving the waiting list: the kind of
// organisation, the registration form's answers, the gateway's reasons for refusing a name, and
// a withdraw still owed to the gateway. Each is JSON in its own session-vault record.
// Thread-safety: values; load is as safe as the vault it is given.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/account/keychain_secrets.h"
#include "platform/result.h"

namespace pelk::app::account {

inline constexpr std::string_view kRegistrationAccount = "registration";
inline constexpr std::string_view kPendingWithdrawAccount = "pending-withdraw";

enum class OrgKind { personal, business };
std::string_view orgKindText(OrgKind kind);
// Nothing for any text but "personal" and "business".
std::optional<OrgKind> orgKindFrom(std::string_view text);

struct RegistrationDraft {
  std::string email;
  std::optional<OrgKind> kind;
  std::string name;
  bool naming = false;

  bool operator==(const RegistrationDraft&) const = default;

  // "kind" is left out when absent.
  std::string json() const;
  // Fails as a whole on a missing or mistyped key, or a kind that is neither of the two.
  static Result<RegistrationDraft, std::string> fromJSON(std::string_view bytes);
};

namespace RegistrationCopy {
// The gateway's reasons for refusing an organisation name.
enum class NameRefusal { length, characters, blank, unknown };
std::string_view nameRefusalText(NameRefusal refusal);
// Only "name_length", "name_characters", "name_blank" and "unknown" name a refusal.
std::optional<NameRefusal> nameRefusalFrom(std::string_view text);
}  // namespace RegistrationCopy

// Seconds from 2001-01-01 00:00:00 UTC of the most distant past date.
inline constexpr double kDistantPast = -63114076800.0;

struct PendingWithdraw {
  std::string device;
  std::string token;
  std::optional<std::string> webSession;
  std::string identityID;
  int64_t tries = 0;
  double notBefore = kDistantPast;  // seconds from 2001-01-01 00:00:00 UTC

  bool operator==(const PendingWithdraw&) const = default;

  // "notBefore" as a plain number; "webSession" left out when absent.
  std::string json() const;
  static Result<PendingWithdraw, std::string> fromJSON(std::string_view bytes);
  // The stored withdraw; a refused read, nothing stored or undecodable bytes all give absent,
  // silently, and the item is left alone.
  static std::optional<PendingWithdraw> load(const KeychainSecrets& vault);
};

}  // namespace pelk::app::account
