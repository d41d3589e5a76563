/*
 * Recomputes the token an answer should carry and refuses the work when it differs. The
 * kind-specific checks all go through `checkToken`, which compares and, on a mismatch, hands over
 * to `reportForged` for the log line and the notice. `checkDeviceAnswer` starts from the same
 * comparison and then ties the answer to one device and one owed action. Nothing marks an answer
 * as used, so a genuine one passes again.
 */
#include "app/spine/tokens/spend_check.h"

#include "app/spine/tokens/in_process_notices.h"
#include "platform/desktop/app_log.h"

namespace pelk::spine {

std::string forgedWords(std::string_view phrase) {
  std::string out = "PELK DRIVE stopped ";
  out += phrase;
  out += " that no question you answered allowed, so nothing ran. ";
  out += "Collect diagnostics and send them to us.";
  return out;
}

void reportForged(Safeguard::Kind kind, std::string_view word, std::string_view phrase, Safeguard::Action action) {
  // A local static is initialised once even when several threads arrive together, which suits a
  // function called from any thread.
  static const desktop::AppLogger log = desktop::appLogger("safeguard");
  log.error("%{public}s %{public}s token for %{public}s; refused where it was spent", word, Safeguard::shortName(kind),
            Safeguard::rawValue(action));
  InProcessNotices::shared().post(std::string(kForgedNotice), {{"words", forgedWords(phrase)}});
}

bool checkToken(Safeguard::Kind kind, Safeguard::Action action, Bits128 token, Bits128 subject) {
  Bits128 expected = actionToken(kind, action, subject);
  if (expected.first == token.first && expected.second == token.second) return true;
  reportForged(kind, "forged", Safeguard::spendPhrase(kind), action);
  return false;
}

bool checkDeviceAnswer(Safeguard::Kind kind, const SafeguardAnswer& answer, std::string_view device_id,
                       bool this_device) {
  // An answer without an action has nothing to recompute a token from, so it is refused before the
  // optional is read, with no report.
  if (!answer.action) return false;
  const Safeguard::Action action = *answer.action;
  if (!checkToken(kind, action, answer.token, answer.subject)) return false;
  // A matching token only shows that the answer is genuine for the subject it carries. This ties
  // that subject to the device at hand: an answer for "device-A" spent on "device-B" stops here.
  if (answer.subject != sha256Prefix128(device_id)) {
    reportForged(kind, "answered about another device:", Safeguard::spendPhrase(kind), action);
    return false;
  }
  using A = Safeguard::Action;
  const bool sign_out = kind == Safeguard::Kind::SignOut;
  const A owed = this_device ? (sign_out ? A::signOutThisMac : A::revokeThisMacEverywhere)
                             : (sign_out ? A::signOutAnotherDevice : A::revokeAnotherMacEverywhere);
  // RemoveMac is exempt because the action it carries, removeMacFromOrg, is in neither owed pair.
  // For SignOut with `this_device` true, signOutThisMac is owed, so signOutAnotherDevice falls
  // through to the error line.
  if (kind == Safeguard::Kind::RemoveMac || action == owed) return true;
  static const desktop::AppLogger log = desktop::appLogger("safeguard");
  log.error("%{public}s answer spent where %{public}s is owed; refused", Safeguard::rawValue(action),
            Safeguard::rawValue(owed));
  return false;
}

using K = Safeguard::Kind;
bool checkRestartToken(Safeguard::Action a, Bits128 t, Bits128 s) { return checkToken(K::Restart, a, t, s); }
bool checkClearCacheToken(Safeguard::Action a, Bits128 t, Bits128 s) { return checkToken(K::ClearCache, a, t, s); }
bool checkSignOutToken(Safeguard::Action a, Bits128 t, Bits128 s) { return checkToken(K::SignOut, a, t, s); }
bool checkEjectToken(Safeguard::Action a, Bits128 t, Bits128 s) { return checkToken(K::Eject, a, t, s); }
bool checkLeaveToken(Safeguard::Action a, Bits128 t, Bits128 s) { return checkToken(K::Leave, a, t, s); }
bool checkRemoveDeviceToken(Safeguard::Action a, Bits128 t, Bits128 s) { return checkToken(K::RemoveMac, a, t, s); }
bool checkRevokeToken(Safeguard::Action a, Bits128 t, Bits128 s) { return checkToken(K::Revoke, a, t, s); }

}  // namespace pelk::spine
