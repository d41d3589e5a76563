/*
 * Runs one question at a time, from open through signing in to failed or ended, and keeps the last
 * token with the boot-clock reading at which it came. token() stores the caller's function and
 * opens the question, startSignIn() moves it on, and finish() closes it and answers. token() does
 * not look at the held token, so a caller tries heldToken() first.
 */
#include "app/account/fresh_sign_in.h"

#include "app/account/account_model.h"
#include "platform/clock.h"

namespace pelk::app::account {

FreshSignIn::FreshSignIn(Clock bootClock, QObject* parent)
    : QObject(parent), bootClock_(std::move(bootClock)), log_(desktop::appLogger("people")) {}

FreshSignIn::Clock FreshSignIn::liveBootClock() {
  return [] { return std::chrono::nanoseconds(platform::boottime_nanos()); };
}

FreshSignIn& FreshSignIn::shared() {
  // Never destroyed: it may be asked for until the process ends, after the application object.
  static FreshSignIn* instance = new FreshSignIn();
  return *instance;
}

void FreshSignIn::setAccount(AccountModel* account) { account_ = account; }

std::optional<std::string> FreshSignIn::heldToken() const {
  // A token that came at 1000 s is offered at 1479 s and no longer at 1480 s.
  if (!held_) return std::nullopt;
  // A clock set back counts as fewer seconds; the boot clock never is.
  if (bootClock_() - held_->second < kHeldFor) return held_->first;
  return std::nullopt;
}

void FreshSignIn::token(const std::string& title, std::function<void(std::optional<std::string>)> answer) {
  if (ask_) return answer(std::nullopt);
  // Stored before setAsk, because a slot on askChanged may end the question at once and finish
  // must then find this waiter.
  waiter_ = std::move(answer);
  setAsk(Ask{title, Phase::Ask, ""});
}

void FreshSignIn::finish(std::optional<std::string> token) {
  setAsk(std::nullopt);
  // Taken out after the question is closed and before the call, so the waiter may itself call
  // token() without its new waiter being cleared.
  auto waiter = std::move(waiter_);
  waiter_ = nullptr;
  if (waiter) waiter(std::move(token));
}

void FreshSignIn::startSignIn() {
  if (!account_) return finish(std::nullopt);
  if (ask_) setAsk(Ask{ask_->title, Phase::SigningIn, ""});
  account_->freshSignInToken([this, self = QPointer<FreshSignIn>(this)](Result<std::string, AccountFlowError> signedIn) {
    if (!self) return;
    if (signedIn.ok()) {
      held_ = std::make_pair(*signedIn, bootClock_());
      return finish(*signedIn);
    }
    const AccountFlowError& error = signedIn.error();
    const auto* sie = std::get_if<SignInError>(&error);
    log_.log("a fresh sign-in did not finish: %{public}s", sie ? signInReasonName(*sie) : describe(error));
    std::string sentence = "The sign-in didn\u2019t finish.";
    if (sie) {
      const auto* bare = std::get_if<SignInError::Bare>(&sie->value);
      sentence = bare && *bare == SignInError::Bare::cancelled ? "The sign-in was closed before it finished."
                                                               : sie->message();
    }
    // After a cancel no question is open, and the failure is only logged.
    if (ask_) setAsk(Ask{ask_->title, Phase::Failed, sentence + " Nothing changed."});
  });
}

void FreshSignIn::overlayClosed() {
  if (ask_ && ask_->phase == Phase::SigningIn) return;
  finish(std::nullopt);
}

void FreshSignIn::setAsk(std::optional<Ask> ask) {
  if (ask == ask_) return;
  ask_ = std::move(ask);
  emit askChanged();
}

}  // namespace pelk::app::account
