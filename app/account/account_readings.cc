/*
 * Collects the stored account items into one plain value. The two texts share a helper, and the
 * registration draft is consulted only when no session loads.
 */
#include "app/account/account_readings.h"

#include <string_view>

#include "app/account/account_rules.h"
#include "app/account/registration_records.h"
#include "app/account/signed_in.h"
#include "platform/unicode.h"

namespace pelk::app::account {
namespace {

// An item as UTF-8 text (ill-formed sequences repaired); none when absent or refused.
std::optional<std::string> vaultText(const KeychainSecrets& vault, std::string_view item) {
  auto read = vault.read(item);
  // The read can fail, or succeed with no item; both give none. An item that is present but empty
  // stays an empty string.
  if (!read.ok() || !read->has_value()) return std::nullopt;
  return platform::lossy_utf8(**read);
}

}  // namespace

AccountReadings readAccountStart(const KeychainSecrets& vault) {
  AccountReadings out;
  out.lastAccount = vaultText(vault, "account");
  out.notInvited = vaultText(vault, "not-invited");
  // A refused session read lands here too, so the draft must still pass its own read and decode.
  if (!SignedIn::load(vault)) {
    auto kept = vault.read(kRegistrationAccount);
    if (kept.ok() && kept->has_value()) {
      if (auto draft = RegistrationDraft::fromJSON(**kept); draft.ok())
        out.note = AccountRules::finishSettingUpNote(draft->email);
    }
  }
  return out;
}

}  // namespace pelk::app::account
