/*
 * Carries a sign-in from the first request to a settled state: read the gateway's configuration,
 * wait for the browser, trade its code for an identity, run the device step, and land signed in,
 * waiting or registering. The steps are chained callbacks that carry the generation they began in;
 * a new sign-in, a cancel or a change of account raises generation_, so late answers fall away.
 * gate_ and waiter_ together hold the one browser wait, which a callback, a timeout, a failed
 * opening or a cancel can end. The vault keeps the device id, the account and the registration
 * draft.
 */
#include "app/account/account_model.h"

#include "app/account/account_rules.h"
#include "app/account/founding.h"
#include "app/account/gateway_dispatch.h"
#include "app/account/withdraw.h"
#include "platform/unicode.h"

namespace pelk::app::account {

namespace {

using SIE = SignInError;
using Step = SignInFlow::Step;

constexpr std::string_view kAccountItem = "account";

SIE cancelled() { return SIE{SIE::Bare::cancelled}; }

}  // namespace

void AccountModel::signIn(const QString& emailHint) {
  // An empty hint becomes no hint, so the page request is not built around a blank e-mail.
  signIn(emailHint.isEmpty() ? std::nullopt : std::optional<std::string>(emailHint.toStdString()));
}

void AccountModel::signIn(const std::optional<std::string>& emailHint) {
  // Everything after this return counts on server_ being set; deviceStep dereferences it without
  // looking again.
  if (!server_) {
    setNote(std::string(AccountRules::kNoServerNote));
    log_.error("no gateway-url in the bundle; sign-in is impossible on this build");
    return;
  }
  setNote("");
  setSessionEnded(false);
  forgetNotInvited();
  if (otherMacs_) {
    otherMacs_.reset();
    emit otherMacsChanged();
  }
  setStanding(std::nullopt);
  shortenPause();
  // The standing counters start over with the attempt, so missing routes or unanswered reads from
  // an earlier wait do not carry into this one.
  standingRouteMissing_ = false;
  routeMissingSaid_ = false;
  unanswered_ = 0;
  setChecking(std::nullopt);
  setState(AccountState{AccountState::SigningIn{}});
  // Raised before any request goes out. Callbacks of earlier attempts hold a smaller number and
  // fail the comparison from here on.
  const uint64_t generation = ++generation_;
  // The earlier task is not cancelled: the generation voids what it still brings.
  running_ = AccountTask();
  runSignIn(generation, *server_, emailHint);
}

void AccountModel::failedAt(uint64_t generation, AccountFlowError error) {
  // A late failure of an attempt since replaced must not show as the failure of the current one.
  if (generation == generation_) signInFailed(error);
}

void AccountModel::runSignIn(uint64_t generation, const std::string& gateway, const std::optional<std::string>& hint) {
  // No identity exists yet, so this sender carries an empty token. The code exchange below uses it
  // too; deviceStep makes its own sender with the identity's token.
  AccountSend send = taskSender(gateway, "", std::string(AccountRules::kSignInOfflineNote));
  send(BrowserAuth::configCall(), [this, generation, gateway, hint, send](GatewayCallResult r) {
    if (!r.ok()) return failedAt(generation, passedOn(std::move(r).error()));
    auto config = BrowserAuth::readConfig(static_cast<int>(r->status), r->body);
    if (!config.ok()) return failedAt(generation, config.error());
    // Failures are checked inside failedAt, but success needs its own check: without it, a
    // replaced attempt would still open a browser page.
    if (generation != generation_) return;
    // One attempt runs through the whole exchange: its state identifies the browser wait, and its
    // verifier goes out with the code, so the two must not come from different attempts.
    const BrowserAuth::Attempt attempt = BrowserAuth::newAttempt();
    auto page = BrowserAuth::signInPageURL(*config, attempt, gateway, hint);
    if (!page.ok()) return failedAt(generation, page.error());
    browser(*page, attempt, [this, generation, attempt, send](Result<std::string, SignInError> code) {
      if (!code.ok()) return failedAt(generation, code.error());
      if (generation != generation_) return;
      send(BrowserAuth::codeExchangeCall(*code, attempt.verifier), [this, generation](GatewayCallResult x) {
        if (generation != generation_) return;
        if (!x.ok()) return failedAt(generation, passedOn(std::move(x).error()));
        auto identity = BrowserAuth::readIdentity(static_cast<int>(x->status), x->body);
        if (!identity.ok()) return failedAt(generation, identity.error());
        // Kept in the model and not just passed along, because cancelling or changing account
        // later needs it to withdraw this device's request.
        identity_ = std::move(*identity);
        deviceStep(*identity_, std::nullopt, std::string(AccountRules::kSignInOfflineNote),
                   [this, generation](SignInFlow::StepResult step) {
          if (!step.ok()) return failedAt(generation, std::move(step).error());
          applyStep(*step, generation);
        });
      });
    });
  });
}

void AccountModel::browser(const std::string& url, const BrowserAuth::Attempt& attempt,
                           std::function<void(Result<std::string, SignInError>)> done) {
  // Ends an earlier wait first. The order matters: resumeBrowserWaiter clears both the gate and
  // the waiter, so calling it after the next two lines would wipe out the new attempt.
  resumeBrowserWaiter(Err(cancelled()));
  gate_.begin(attempt, pieces_.clock->now());
  waiter_ = std::move(done);
  const std::string state = attempt.state;
  // Whether this attempt is still the one the gate holds: a newer wait, a callback, Cancel or a
  // sign-out each clear or replace it.
  auto current = [this, state] { return gate_.pending && gate_.pending->first.state == state; };
  openURL(url, [this, current](bool opened) {
    if (!current()) return;
    if (!opened) return resumeBrowserWaiter(Err(SIE{SIE::Unavailable{"the browser would not open"}}));
    // The 600 s start once the browser has opened, not when it was asked to. The timer checks the
    // attempt again when it fires, so one left from an earlier wait cannot end a newer one.
    browserDeadline_ = pieces_.clock->after(AccountRules::kBrowserSeconds, [this, current] {
      if (!current()) return;
      log_.log("sign-in timed out after %{public}lds waiting for the browser",
               static_cast<int64_t>(AccountRules::kBrowserSeconds));
      resumeBrowserWaiter(Err(SIE{SIE::Bare::timedOut}));
    });
  });
}

void AccountModel::openURL(const std::string& url, std::function<void(bool)> done) {
  WorkInFlight::Ticket opening = work_->enter();
  // Without a ticket nothing is started and done is not called.
  if (!opening) return;
  runOnWorker([this, url, open = pieces_.openBrowser, opening, done = std::move(done)]() mutable {
    // With no opener supplied, the answer is false, which the caller reports as a browser that
    // would not open.
    const bool opened = open ? open(url) : false;
    // Lets go of this copy of the opener, and anything it captured, while the ticket is still
    // held.
    open = nullptr;
    // Given back below once the answer is posted: the destructor waits for it.
    const WorkInFlight::Ticket held = std::move(opening);
    postTo(this, [opened, done = std::move(done)] { done(opened); });
  });
}

void AccountModel::resumeBrowserWaiter(Result<std::string, SignInError> value) {
  gate_.pending.reset();
  if (!waiter_) return;
  // Taken out before it is called, because the waiter may lead back here or begin a new wait. A
  // second call then finds no waiter and returns, so one wait gets one answer.
  auto waiter = std::move(waiter_);
  waiter_ = nullptr;
  waiter(std::move(value));
}

void AccountModel::handleCallback(const std::string& url) {
  BrowserAuth::Callback answer = gate_.receive(url, pieces_.clock->now());
  if (std::holds_alternative<BrowserAuth::Callback::Ignored>(answer.value)) {
    log_.log("ignored a pelkdrive:// URL that is not the sign-in callback");
    return;
  }
  if (const auto* rejected = std::get_if<BrowserAuth::Callback::Rejected>(&answer.value)) {
    log_.error("refused a sign-in callback: %{public}s", rejected->reason);
    // The stale-callback note gives way to anything already on show, and does not appear while
    // another state has its own screen.
    if (state_.signedOut() && note_.empty() && !notInvited_) setNote(SIE{SIE::Bare::staleCallback}.message());
    return;
  }
  auto& code = std::get<BrowserAuth::Callback::Answer>(answer.value).code;
  if (!code.ok()) log_.log("the browser came back without a code: %{public}s", code.error().description());
  // A callback that brought an error instead of a code ends the wait as well; the waiter turns it
  // into a failure.
  resumeBrowserWaiter(std::move(code));
}

void AccountModel::deviceStep(const BrowserAuth::Identity& identity, std::optional<std::string> deviceID,
                              const std::string& offlineNote, std::function<void(SignInFlow::StepResult)> done) {
  SignInFlow::Inputs in;
  in.identity = identity;
  in.gateway = *server_;
  in.deviceName = deviceName();
  in.device = pieces_.keys;
  in.deviceID = std::move(deviceID);
  // An id passed in wins over the stored one. With neither, the step runs without an id.
  if (!in.deviceID) {
    if (auto stored = pieces_.vault.read(kDeviceIDAccount); stored.ok() && stored->has_value()) {
      in.deviceID = platform::lossy_utf8(**stored);
    }
  }
  in.mayEnrol = true;
  in.now = [clock = pieces_.clock] { return clock->now(); };
  AccountSend send = taskSender(*server_, in.identity.token, offlineNote);
  // Copied out now because in is moved into the next call, and the callback still needs the
  // address.
  const std::string email = in.identity.email;
  SignInFlow::next(std::move(in), std::move(send), [this, email, done = std::move(done)](SignInFlow::StepResult r) {
    if (r.ok()) {
      (void)pieces_.vault.write(email, kAccountItem);
      // Runs on success alone, so after a refusal lastAccount_ still names the earlier account,
      // which the holder lookup below relies on.
      setLastAccount(email);
      return done(std::move(r));
    }
    AccountFlowError error = std::move(r).error();
    if (auto* sie = std::get_if<SIE>(&error)) {
      if (auto* held = std::get_if<SIE::HeldByAnotherAccount>(&sie->value)) {
        log_.error("sign-in refused here: this Mac's keys are enrolled under another account");
        held->holder = AccountRules::shownHolder(lastAccount_, held->email);
      }
    }
    done(Err(std::move(error)));
  });
}

void AccountModel::applyStep(const SignInFlow::Step& step, uint64_t generation) {
  if (!accepts(generation, AccountRules::answerWhat(step))) return;
  if (const auto* opened = std::get_if<Step::Opened>(&step.value)) {
    const SignedIn& session = opened->signedIn;
    forgetRegistration();
    (void)pieces_.vault.write(session.deviceID, kDeviceIDAccount);
    auto saved = session.save(pieces_.vault);
    if (!saved.ok()) {
      // While waiting, a failed save keeps the opened session in a hold so that it can be saved
      // again. In other states the sign-in simply fails.
      if (state_.waiting()) {
        log_.error(
            "this device is approved, but the session PELK opened could not be saved: %{public}s; saving it again at "
            "Check now, and opening no other",
            saved.error().description());
        return setHold(AccountHold{AccountHold::SessionUnsaved{session}});
      }
      return signInFailed(AccountFlowError(saved.error()));
    }
    identity_.reset();
    std::string note;
    // Must be read before setState replaces the state: having been waiting is what tells an
    // approval, with its notification, from a plain sign-in.
    if (state_.waiting()) {
      note = AccountRules::approvedNote(session.orgName);
      if (hooks_.notifyResult) {
        hooks_.notifyResult("This device is approved",
                            "You're signed in to " + session.orgName + ". Your drives are on their way.");
      }
    } else if (foundedThisSignIn_) {
      note = AccountRules::foundedNote(session.orgName);
    }
    foundedThisSignIn_ = false;
    setState(AccountState{AccountState::Session{session}});
    setNote(note);
    log_.log("signed in to %{private}s as %{public}s", session.orgName, session.role);
    return applyOpened(session);
  }
  if (const auto* waiting = std::get_if<Step::Waiting>(&step.value)) {
    forgetRegistration();
    dropPendingWithdraw(waiting->deviceID);
    (void)pieces_.vault.write(waiting->deviceID, kDeviceIDAccount);
    enterWaiting(waiting->deviceID, waiting->orgs, waiting->code);
    followUpStanding();
    // Comes after enterWaiting, since useDifferentAccount returns at once outside waiting. The
    // flag is cleared first so that one request leads to one switch.
    if (switchAfterSignIn_) {
      switchAfterSignIn_ = false;
      useDifferentAccount();
    }
    return;
  }
  const auto& reg = std::get<Step::Register>(step.value);
  dropPendingWithdraw(reg.deviceID);
  (void)pieces_.vault.write(reg.deviceID, kDeviceIDAccount);
  suggestedName_ = reg.suggestedOrgName;
  // The address falls back from the identity to the last account and then to empty text, for which
  // draftFor still makes a blank draft.
  const std::string email = identity_ ? identity_->email : lastAccount_.value_or("");
  std::optional<RegistrationDraft> kept;
  if (auto stored = pieces_.vault.read(kRegistrationAccount); stored.ok() && stored->has_value()) {
    // A stored draft that cannot be parsed is treated as none, so registration starts afresh
    // instead of failing.
    if (auto draft = RegistrationDraft::fromJSON(**stored); draft.ok()) kept = std::move(*draft);
  }
  setDraft(AccountRules::draftFor(kept, email));
  // Written back at once, so a draft kept for another e-mail is replaced in the vault by the fresh
  // one.
  keepDraft();
  setNameRefused(std::nullopt);
  setState(AccountState{AccountState::Registering{reg.deviceID}});
  setNote("");
  log_.log("in no organization and allowed to found one: asking who this is for");
}

// After a sign-in opened: the session to the daemon at once, then the organisation's drives for
// new ones, then the organisations and profile.
void AccountModel::applyOpened(const SignedIn& session) {
  // The session is captured by value, because these callbacks can run after the caller's reference
  // is gone.
  handSessionToDrives(session, true, [this, session] {
    checkTeamDrives(session, [this] { refreshOrgs(); });
  });
}

void AccountModel::cancelSignIn() {
  std::optional<std::string> foundedName;
  if (state_.signingIn()) log_.log("sign-in cancelled from the panel; a late callback will be refused");
  // Has to come before identity_ is cleared below, as the withdrawal is remembered together with
  // that identity.
  if (const auto* waiting = state_.waiting(); waiting && identity_) rememberWithdraw(waiting->deviceID, *identity_);
  if (const auto* reg = state_.registering()) {
    if (sent_ != FoundingSent::founded) {
      if (identity_) rememberWithdraw(reg->deviceID, *identity_);
    } else {
      // The name is copied before forgetRegistration drops the draft, for the note at the end.
      if (draft_) foundedName = draft_->name;
      log_.log("Cancel after founding: this device stays approved in the new organization; nothing withdrawn");
    }
    forgetRegistration();
  }
  running_.cancel();
  setOffline(std::nullopt);
  // Raised before the waiter is resumed: the waiter answers with failedAt and the old number, so
  // the person's own cancel is not shown as a failed sign-in.
  ++generation_;
  switchAfterSignIn_ = false;
  resumeBrowserWaiter(Err(cancelled()));
  identity_.reset();
  setState(AccountState{AccountState::SignedOut{}});
  if (foundedName) setNote(setUpStaysLine(*foundedName));
}

void AccountModel::useDifferentAccount() {
  const auto* waiting = state_.waiting();
  if (!waiting) return;
  // Copied because the pointer leads into the state, which may be replaced while the withdrawal is
  // under way.
  const std::string deviceID = waiting->deviceID;
  running_.cancel();
  const uint64_t generation = ++generation_;
  // The device is paired with the new generation, which tells this withdrawal from an earlier one.
  withdrawingFrom_ = std::make_pair(deviceID, generation);
  running_ = AccountTask();
  withdrawAndSwitch(deviceID, identity_, generation);
}

void AccountModel::forgetRegistration() {
  setDraft(std::nullopt);
  setNameRefused(std::nullopt);
  (void)pieces_.vault.remove(kRegistrationAccount);
}

void AccountModel::keepDraft() {
  if (!draft_) return;
  auto written = pieces_.vault.write(draft_->json(), kRegistrationAccount);
  // A failed write is logged and nothing more: the draft stays in memory and registration goes on,
  // but the answers may be gone after a quit.
  if (!written.ok()) {
    log_.error("could not keep this registration's answers for after a quit: %{public}s",
               signInReasonName(written.error()));
  }
}

}  // namespace pelk::app::account
