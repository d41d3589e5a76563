/*
 * Makes the senders for the account's gateway requests and watches their answers for news of the
 * session. Requests go out from the GUI thread's side or the drive thread's, but each answer is
 * noted on the GUI thread. A success with the current token clears the ended mark; a 401 leads to
 * sessionRefused, which either offers a new sign-in or clears the account through signOutHere.
 */
#include "app/account/account_model.h"

#include "app/account/account_rules.h"
#include "app/account/gateway_dispatch.h"

namespace pelk::app::account {

AccountSide AccountModel::side() {
  return AccountSide{this, pieces_.link, [this](const std::optional<std::string>& note) { setOffline(note); },
                     [this](const std::string& token, long status, const std::string& body) {
                       noteGatewayAnswer(token, status, body);
                     },
                     work_};
}

AccountSend AccountModel::sender(const std::string& gateway, const std::string& token,
                                 std::optional<std::string> offlineNote) {
  return accountSender(side(), gateway, token, std::move(offlineNote));
}

CancelToken AccountModel::gatewayCall(const ControlPlane::Call& call, const std::string& token,
                                      const std::string& gateway, const std::optional<std::string>& offlineNote,
                                      std::function<void(GatewayCallResult)> done) {
  // The qualifier is needed: unqualified, the name would find this member and not the free
  // function.
  return account::gatewayCall(side(), call, token, gateway, offlineNote, std::move(done));
}

AccountSend AccountModel::taskSender(const std::string& gateway, const std::string& token,
                                     std::optional<std::string> offlineNote) {
  return taskSender(running_, gateway, token, std::move(offlineNote));
}

// The sender keeps its own task, so it still obeys that task's cancel after running_ has moved on
// to another.
AccountSend AccountModel::taskSender(AccountTask task, const std::string& gateway, const std::string& token,
                                     std::optional<std::string> offlineNote) {
  return [this, task = std::move(task), gateway, token, note = std::move(offlineNote)](
             const ControlPlane::Call& call, std::function<void(GatewayCallResult)> done) {
    if (task.cancelled()) {
      // Posted, not called here, so done does not run while the caller is still inside its own
      // send.
      return postTo(this, [done = std::move(done)] { done(Err(GatewayCallError(GatewayRetry::Error(GatewayRetry::Cancelled{})))); });
    }
    // The task keeps the call's cancel token, so cancelling the task reaches a request already
    // under way.
    task.hold(account::gatewayCall(side(), call, token, gateway, note, std::move(done)));
  };
}

// The drive work of a pass continues on the model's drive thread, where its daemon requests run;
// what it tells the model goes back to the GUI thread.
AccountSend AccountModel::driveWorkSender(const std::string& gateway, const std::string& token) {
  // The offline callback is left empty, so drive work does not touch the offline note.
  AccountSide drives{driveContext_, pieces_.link, {},
                     [this](const std::string& t, long status, const std::string& body) {
                       postTo(this, [this, t, status, body] { noteGatewayAnswer(t, status, body); });
                     },
                     work_};
  return accountSender(std::move(drives), gateway, token);
}

// A job holds a ticket from when it is queued until it has run, so the destructor's close waits
// for it; one that comes up after the close does nothing.
void AccountModel::onDriveThread(std::function<void()> work) {
  WorkInFlight::Ticket ticket = work_->enter();
  if (!ticket) return;
  postTo(driveContext_, [work = std::move(work), ticket = std::move(ticket), inFlight = work_]() mutable {
    // Checked again when the job comes up, since the close may have begun while it was queued.
    if (!inFlight->closed()) work();
    // The job's captures are destroyed while the ticket is still held; the other order would let
    // the destructor go on with them still alive.
    work = nullptr;
    ticket.reset();
  });
}

void AccountModel::onGui(std::function<void()> work) { postTo(this, std::move(work)); }

void AccountModel::noteGatewayAnswer(const std::string& token, long status, const std::string& body) {
  // A 401 to a request without a token says nothing about the session. Other failures, such as a
  // 503, leave the ended mark as it is.
  if (status == 401 && !token.empty()) return sessionRefused(token, body);
  if (status >= 200 && status <= 299) {
    const SignedIn* s = state_.session();
    // A late answer to an earlier token must not clear the mark of the session that replaced it.
    if (s && s->token == token) setSessionEnded(false);
  }
}

void AccountModel::sessionRefused(const std::string& token, const std::string& body) {
  const SignedIn* s = state_.session();
  // Likewise, a refusal of an old token must not sign out a newer session.
  if (!s || s->token != token) return;
  const AccountRules::SessionRefusal refusal = AccountRules::readSessionRefusal(body);
  switch (refusal) {
    case AccountRules::SessionRefusal::signedOutElsewhere:
      log_.log("this device was signed out from another device (still approved); signing out here");
      break;
    case AccountRules::SessionRefusal::endedElsewhere:
      log_.log("this device's session was ended from another device; signing out here");
      break;
    case AccountRules::SessionRefusal::expired:
      log_.log("this device's session ran out; signing out here");
      break;
    case AccountRules::SessionRefusal::unexplained:
      log_.error(
          "PELK refused this device's session without saying why; still signed in, offering Sign in again, and the "
          "next call asks again");
      // This case returns early: the session and its vault record stay, and only the ended mark is
      // set.
      return setSessionEnded(true);
  }
  // Built before signOutHere, because s points into the state that call replaces.
  const std::string sentence = *AccountRules::refusalSentence(refusal, s->orgName);
  forgetSessionLocally();
  signOutHere(sentence);
}

void AccountModel::forgetSessionLocally() {
  // The gateway requests go through libcurl, which keeps no response cache, so there is no cached
  // answer of the session to remove: only its record.
  (void)pieces_.vault.remove(kSignedInAccount);
}

// Takes the model back to signed out. Work in progress is stopped before any state is cleared, and
// the lists and optional values signal a change only if they held something.
void AccountModel::signOutHere(const std::string& sentence) {
  running_.cancel();
  ++generation_;
  switchAfterSignIn_ = false;
  // Whoever still waits for a browser code is answered with cancelled, not left waiting.
  resumeBrowserWaiter(Err(SignInError{SignInError::Bare::cancelled}));
  identity_.reset();
  setState(AccountState{AccountState::SignedOut{}});
  if (!orgs_.empty()) {
    orgs_.clear();
    emit orgsChanged();
  }
  if (pending_) {
    pending_.reset();
    emit pendingChanged();
  }
  if (!results_.empty()) {
    results_.clear();
    emit resultsChanged();
  }
  if (otherMacs_) {
    otherMacs_.reset();
    emit otherMacsChanged();
  }
  if (standing_) {
    standing_.reset();
    emit standingChanged();
  }
  shortenPause();
  standingRouteMissing_ = false;
  routeMissingSaid_ = false;
  unanswered_ = 0;
  setChecking(std::nullopt);
  if (profile_ != SignInFlow::Profile{}) {
    profile_ = {};
    emit profileChanged();
  }
  setOffline(std::nullopt);
  setSessionEnded(false);
  setNote(sentence);
}

// Uses the same clearing as a refused session, so both ways out leave the model in the same state.
void AccountModel::signedOutFromYourMacs(const std::string& sentence) {
  log_.log("signed out from Your Macs; the panel shows it now, not at the next 20 s check");
  signOutHere(sentence);
}

}  // namespace pelk::app::account
