/*
 * Decides what a failed sign-in leaves behind: the account state, the note or checking line, the
 * log line and, for a sign-in in progress, a notice. While the device waits for approval most
 * errors keep it waiting; the rest sign it out. A not-invited refusal is also held in notInvited_
 * and in the vault, so that it can be shown after a restart, until forgetNotInvited clears both.
 * requestAccess takes the address for its form from that notice.
 */
#include "app/account/account_model.h"

#include <cctype>

#include "app/account/account_rules.h"

namespace pelk::app::account {

namespace {

using SIE = SignInError;

// Names of vault items; under a changed name, what an earlier run stored would no longer be found.
constexpr std::string_view kAccountItem = "account";
constexpr std::string_view kNotInvitedItem = "not-invited";

// The failure as a sign-in error when it is one (a device step's error counts as step).
std::optional<SIE> asSignInError(const AccountFlowError& error) {
  if (const auto* s = std::get_if<SIE>(&error)) return *s;
  if (const auto* d = std::get_if<DeviceIdentityError>(&error)) return SIE{SIE::Step{*d}};
  return std::nullopt;
}

// False when there is no sign-in error at all, so callers can pass the optional unchecked.
bool isBare(const std::optional<SIE>& e, SIE::Bare bare) {
  if (!e) return false;
  const auto* b = std::get_if<SIE::Bare>(&e->value);
  return b && *b == bare;
}

template <class Case>
bool is(const std::optional<SIE>& e) {
  return e && std::holds_alternative<Case>(e->value);
}

template <class Case>
bool isRetry(const AccountFlowError& error) {
  const auto* r = std::get_if<GatewayRetry::Error>(&error);
  return r && std::holds_alternative<Case>(*r);
}

std::string lowered(std::string text) {
  // The cast matters for UTF-8: a byte above 0x7F can be a negative char, and std::tolower is
  // undefined for that.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// The order of the checks carries meaning: the early returns come first, and whatever gets past
// the waiting block ends the sign-in.
void AccountModel::signInFailed(const AccountFlowError& error) {
  switchAfterSignIn_ = false;
  const std::optional<SIE> sie = asSignInError(error);
  // Must come before the waiting block below, which would treat an expired identity as a check
  // that merely got no answer.
  if (state_.waiting() && isBare(sie, SIE::Bare::identityExpired)) return holdSignInRanOut();
  if (isBare(sie, SIE::Bare::cancelled)) {
    log_.log("sign-in cancelled in the browser");
    setState(AccountState{AccountState::SignedOut{}});
    return setNote("");
  }
  // Of the errors that get this far, only a decline, a missing organization or a gone device ends
  // the wait.
  if (state_.waiting() && !is<SIE::Declined>(sie) && !is<SIE::NoOrganization>(sie) &&
      !isBare(sie, SIE::Bare::deviceGone)) {
    log_.log("an approval check got no answer (%{public}s); still waiting, it tries again", describe(error));
    if (isRetry<GatewayRetry::Offline>(error) || isRetry<GatewayRetry::Unsure>(error) ||
        isRetry<GatewayRetry::TransportError>(error)) {
      return setNote("Waiting for the internet to come back. This device keeps checking.");
    }
    if (is<SIE::Unavailable>(sie)) return setChecking(std::string(kStandingUnreadableLine));
    if (!sie) return setNote("Checking for approval did not work just now (" + describe(error) + "). This device keeps trying.");
    return setNote(sie->message());
  }
  // Read before setState replaces the state; the waiting pointer below points into that same
  // state.
  const bool watched = state_.signingIn();
  const auto* waiting = state_.waiting();
  // A device that is gone because this side withdrew it gets its own note. With sentWithdraw_ and
  // the waiting device both "dev-1", the note speaks of Cancel and not of a removal.
  const bool cameOffList = waiting && isBare(sie, SIE::Bare::deviceGone) && sentWithdraw_ == waiting->deviceID;
  // Goes before identity_ is reset, since a device can be freed only with a sign-in in hand.
  freeRefusedDevice(error);
  if (is<SIE::NoOrganization>(sie)) forgetRegistration();
  setState(AccountState{AccountState::SignedOut{}});
  identity_.reset();
  if (isRetry<GatewayRetry::Offline>(error)) {
    setNote("This device couldn't reach PELK for 2 minutes, so sign-in stopped. Nothing on this device changed. Check "
            "your Wi-Fi, then try again.");
  } else if (isRetry<GatewayRetry::Unsure>(error)) {
    setNote("The connection dropped partway through signing in. Nothing on this device changed, and it's safe to "
            "press Sign in again.");
  } else if (cameOffList) {
    setNote("This device came off the waiting list when you pressed Cancel, so the code it showed no longer works. "
            "Your files weren't touched. Sign in again to get a new code.");
  } else if (!sie) {
    setNote("Sign-in stopped (" + describe(error) + "). Nothing on this device changed.");
  } else {
    setNote(sie->message());
  }
  // The not-invited line takes the place of the note, so the note just set is emptied again.
  if (is<SIE::NotInvited>(sie)) {
    rememberNotInvited(std::get<SIE::NotInvited>(sie->value).email);
    setNote("");
  }
  log_.error("sign-in stopped: %{public}s", sie ? signInReasonName(*sie) : describe(error));
  if (watched && hooks_.notifyResult) hooks_.notifyResult("Sign-in didn't finish", notInvitedLine().value_or(note_));
}

void AccountModel::rememberNotInvited(const std::optional<std::string>& email) {
  // An empty string records a refusal that named no address; nullopt means there is no notice.
  notInvited_ = email.value_or("");
  emit notInvitedChanged();
  // The value in memory is already set, so a failed write costs only the notice after a quit.
  if (auto written = pieces_.vault.write(*notInvited_, kNotInvitedItem); !written.ok()) {
    log_.error("could not keep the not-invited notice for after a quit: %{public}s; it shows until PELK Drive quits",
               written.error().description());
  }
  if (email && lastAccount_ && lowered(*lastAccount_) == lowered(*email)) {
    (void)pieces_.vault.remove(kAccountItem);
    setLastAccount(std::nullopt);
  }
}

void AccountModel::forgetNotInvited() {
  if (!notInvited_) return;
  notInvited_.reset();
  emit notInvitedChanged();
  if (auto removed = pieces_.vault.remove(kNotInvitedItem); !removed.ok()) {
    log_.error(
        "could not forget the not-invited notice after a quit: %{public}s; it shows again at the next launch until a "
        "sign-in",
        removed.error().description());
  }
}

void AccountModel::requestAccess() {
  if (!server_) {
    log_.error("no gateway-url in the bundle; request access has nowhere to go");
    return;
  }
  std::optional<std::string> email;
  // A notice without an address opens the form with no email given.
  if (notInvited_ && !notInvited_->empty()) email = notInvited_;
  log_.log("opening the request-access form after a not-invited refusal");
  openURL(requestAccessURL(*server_, email), [this](bool opened) {
    if (!opened) log_.error("the browser would not open the request-access form");
  });
}

void AccountModel::useDifferentEmail() {
  log_.log("signing in with a different email after a not-invited refusal");
  signIn(std::optional<std::string>());
}

}  // namespace pelk::app::account
