// What the account model shows before anything else has happened, read from the session vault as
// it is built: the e-mail address last signed in ("account"), the notice kept after a refused
// invitation ("not-invited"), both as UTF-8 text with ill-formed sequences repaired, and, when no
// session is stored ("signed-in"), the invitation to finish an interrupted sign-up ("registration").
// A read that fails or an item that is missing leaves its value none; a draft that does not decode
// counts as none. Nothing is reported here.
// Thread-safety: as the vault given; the model reads on the GUI thread.
#pragma once

#include <optional>
#include <string>

#include "app/account/keychain_secrets.h"

namespace pelk::app::account {

struct AccountReadings {
  std::optional<std::string> lastAccount;
  std::optional<std::string> notInvited;
  // "Finish setting up PELK DRIVE as <e-mail>. Sign in to carry on.", or empty.
  std::string note;
  bool operator==(const AccountReadings&) const = default;
};

AccountReadings readAccountStart(const KeychainSecrets& vault);

}  // namespace pelk::app::account
