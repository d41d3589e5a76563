/*
 * Turns a sign-in error into text for two audiences: message() builds the sentence a person reads,
 * description() a compact form with the case name and its values. Both visit the same variant, and
 * the cases without values go on to a switch of their own. signInReasonName sits on top of
 * description() and holds back the values of four cases, so log lines should go through it rather
 * than through description().
 */
#include "app/account/sign_in_error.h"

#include "platform/overloaded.h"

namespace pelk::app::account {
namespace {

std::string quoted(const std::string& s) { return "\"" + s + "\""; }
// An absent value prints as nil without quotes, so it can't be mistaken for the text nil, which
// prints with them.
std::string quoted(const std::optional<std::string>& s) { return s ? quoted(*s) : std::string("nil"); }

std::string bareMessage(SignInError::Bare b) {
  // There is no default, so a compiler that warns about unhandled enumerators can point here when
  // one is added.
  switch (b) {
    case SignInError::Bare::notConfigured:
      return "Sign-in is not switched on for this PELK server yet. Nothing on this device changed.";
    case SignInError::Bare::cancelled:
      return "Sign-in was cancelled. Nothing on this device changed.";
    case SignInError::Bare::timedOut:
      return "Sign-in was not finished in the browser within 10 minutes, so this device stopped waiting. Nothing "
             "changed. Sign in again.";
    case SignInError::Bare::callbackMismatch:
      return "The browser came back with a sign-in this device did not start, so it was ignored. Sign in again.";
    case SignInError::Bare::emailNotVerified:
      return "Your email address is not verified yet. Verify it from the email PELK sent, then sign in again.";
    case SignInError::Bare::identityExpired:
      return "Your sign-in has run out, so this device stopped where it was. Sign in again to carry on.";
    case SignInError::Bare::staleCallback:
      return "That sign-in page was from an earlier try, so PELK DRIVE didn't use it. Press Sign in to start again.";
    case SignInError::Bare::deviceGone:
      return "This device was removed while it waited, so the code it showed no longer works. Your files weren't "
             "touched. Sign in again to get a new code.";
  }
  // Reached only by a value outside the enumerators, and gives an empty sentence.
  return {};
}

// These strings are what description() returns for a Bare case, and they reach log lines through
// signInReasonName; they have to be kept in step with the enumerators by hand.
std::string bareName(SignInError::Bare b) {
  switch (b) {
    case SignInError::Bare::notConfigured: return "notConfigured";
    case SignInError::Bare::cancelled: return "cancelled";
    case SignInError::Bare::timedOut: return "timedOut";
    case SignInError::Bare::callbackMismatch: return "callbackMismatch";
    case SignInError::Bare::emailNotVerified: return "emailNotVerified";
    case SignInError::Bare::identityExpired: return "identityExpired";
    case SignInError::Bare::staleCallback: return "staleCallback";
    case SignInError::Bare::deviceGone: return "deviceGone";
  }
  return {};
}

// Either name can be unknown, and each falls back on its own. With holder Studio and an empty
// email the text starts: This device is set up for Studio, so it can't sign in as this account
// yet. The later mention of the holder swaps too: "off that account" follows a name, while "off
// it" follows "that account", so the words aren't said twice.
std::string heldMessage(const SignInError::HeldByAnotherAccount& e) {
  const std::string email = e.email.empty() ? "this account" : e.email;
  const bool held = e.holder.has_value();
  return std::string("This device is set up for ") + (held ? *e.holder : "another PELK account") +
         ", so it can't sign in as " + email + " yet. Your files weren't touched. " + "To switch, continue as " +
         (held ? *e.holder : "that account") + " and take this device off " + (held ? "that account" : "it") + ": " +
         "press Use a different account if it's waiting for approval, or choose Remove this device " +
         "under Your devices if it's signed in. Then sign in as " + email + ".";
}

}  // namespace

std::string SignInError::message() const {
  // Each alternative of Case needs a lambda that accepts it, or the visit doesn't compile; a new
  // case therefore has to be given a sentence here and a form in description().
  return std::visit(
      platform::Overloaded{
          [](const Refused& e) { return "PELK could not verify that sign-in (" + e.detail + "). Sign in again."; },
          [](const Unavailable& e) {
            return "PELK is not answering right now (" + e.detail + "). Try again in a moment.";
          },
          [](const Malformed& e) {
            return "PELK's reply did not say " + e.what + ", so this device stopped there. Nothing changed.";
          },
          [](const Declined& e) {
            return "An owner or admin of " + e.organisation.value_or("your organization") +
                   " declined this device, so it isn't signed in. " +
                   "Your files weren't touched. Ask them if that wasn't meant, or sign in with a different account.";
          },
          [](const NotInvited& e) {
            return e.email.value_or("That email") + " isn't on the list yet. " +
                   "Use the email your invite was sent to, or ask for access and we'll be in touch.";
          },
          [](const NoOrganization& e) {
            return std::string("You're not in a PELK ") + "organization" + " right now, so this device can't sign in. " +
                   "Ask the owner of your " + "organization" + " to invite " + e.email +
                   " again, then sign in. Nothing on this device changed.";
          },
          [](const HeldByAnotherAccount& e) { return heldMessage(e); },
          [](const Step& e) { return e.error.message(); },
          [](Bare b) { return bareMessage(b); },
      },
      value);
}

// Values are quoted but not escaped, so a quote inside a detail appears as it is. An unset
// organisation gives declined(organisation: nil).
std::string SignInError::description() const {
  return std::visit(
      platform::Overloaded{
          [](const Refused& e) { return "refused(detail: " + quoted(e.detail) + ")"; },
          [](const Unavailable& e) { return "unavailable(detail: " + quoted(e.detail) + ")"; },
          [](const Malformed& e) { return "malformed(what: " + quoted(e.what) + ")"; },
          [](const Declined& e) { return "declined(organisation: " + quoted(e.organisation) + ")"; },
          [](const NotInvited& e) { return "notInvited(email: " + quoted(e.email) + ")"; },
          [](const NoOrganization& e) {
            return "noOrganization(email: " + quoted(e.email) + ", deviceID: " + quoted(e.device_id) + ")";
          },
          [](const HeldByAnotherAccount& e) {
            return "heldByAnotherAccount(holder: " + quoted(e.holder) + ", email: " + quoted(e.email) + ")";
          },
          [](const Step& e) { return "step(" + e.error.description() + ")"; },
          [](Bare b) { return bareName(b); },
      },
      value);
}

// The four cases are matched before the fall-through because description() would print their
// values: NoOrganization holds an email and a device id, and neither is returned here. A case
// added later comes out with its values unless it gets a line of its own. A Step gives step(...)
// around the device error's own description.
std::string signInReasonName(const SignInError& error) {
  if (std::holds_alternative<SignInError::Declined>(error.value)) return "declined";
  if (std::holds_alternative<SignInError::NotInvited>(error.value)) return "notInvited";
  if (std::holds_alternative<SignInError::NoOrganization>(error.value)) return "noOrganization";
  if (std::holds_alternative<SignInError::HeldByAnotherAccount>(error.value)) return "heldByAnotherAccount";
  return error.description();
}

std::string signInReasonName(const DeviceIdentityError& error) { return error.description(); }

}  // namespace pelk::app::account
