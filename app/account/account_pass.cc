/*
 * Runs the account loop: a pass checks the stored session, renews it when due, sees that the
 * daemon holds it, adopts drives shared by the team and shares drive keys, then naps until the
 * next pass. The steps are chained through Done callbacks, and the nap starts only from the last
 * one, so a path that drops its callback would end the loop. Daemon requests run on the drive
 * thread and come back through onGui before the model is touched. Because the user can sign out
 * between steps, continuations look at state_ again rather than rely on the record they captured.
 */
#include "app/account/account_model.h"

#include <QMetaObject>

#include <set>

#include "app/account/account_rules.h"
#include "app/account/approval_sentences.h"
#include "app/account/daemon_hand_down.h"
#include "app/account/drive_grants.h"
#include "app/account/failing_read.h"
#include "app/account/internet_date.h"
#include "app/spine/daemon/drive_records.h"
#include "app/spine/daemon/key_waiting_records.h"

namespace pelk::app::account {

namespace {

using SIE = SignInError;
using DIE = DeviceIdentityError;

constexpr std::string_view kRanOutNote =
    "Your sign-in has run out, so this device stopped where it was. Sign in again to carry on.";

// True only when the error is a SignInError that itself holds the bare value identityExpired. An
// error wrapped in a Step gives false, so it does not sign the device out.
bool identityExpired(const AccountFlowError& error) {
  const auto* s = std::get_if<SIE>(&error);
  const auto* bare = s ? std::get_if<SIE::Bare>(&s->value) : nullptr;
  return bare && *bare == SIE::Bare::identityExpired;
}

// The first byte ends up most significant: 0,0,0,0,0,0,1,2 gives 258. Beyond eight bytes the
// earliest would be shifted out, so the caller checks the length first.
uint64_t bigEndian64(const Bytes& bytes) {
  uint64_t value = 0;
  for (uint8_t b : bytes) value = (value << 8) | b;
  return value;
}

}  // namespace

// ---- The loop ----

void AccountModel::runPasses() {
  // A second call while the loop runs must not start a second chain of passes.
  if (passesRunning_) return;
  passesRunning_ = true;
  loadAtLaunch();
  pass();
}

// Ends a nap at once. A pass already under way runs on to its end and stops at the check that
// follows the tick.
void AccountModel::stopPasses() {
  passesRunning_ = false;
  if (napping_) {
    // With woken_ false, endNap reports goOn as false and the loop does not start another pass.
    woken_ = false;
    endNap(true);
  }
}

void AccountModel::loadAtLaunch() {
  auto read = SignedIn::read(pieces_.vault);
  if (!storedSessionReads(read)) {
    // A keyring that is still locked at launch is asked again by every pass until it answers.
    launchReadRefused_ = true;
    return;
  }
  if (*read) {
    setState(AccountState{AccountState::Session{**read}});
    // Only marks the read as due; afterRenewal starts it.
    orgsDueAtOpen_ = true;
  }
}

void AccountModel::pass() {
  if (!passesRunning_) return;
  renewSessionIfDue([this] {
    // Counted at the end of the pass, so the first pass works with tick_ at 0, and a pass that was
    // stopped midway still counts.
    ++tick_;
    if (!passesRunning_) return;
    nap(passInterval(), [this](bool goOn) {
      if (goOn) pass();
    });
  });
}

double AccountModel::passInterval() const {
  AccountRules::Pace pace;
  pace.waiting = state_.waiting() != nullptr;
  pace.held = hold_.has_value();
  pace.standingRouteMissing = standingRouteMissing_;
  pace.unanswered = unanswered_;
  if (pace.waiting) pace.copy = waitingCopy();
  return AccountRules::passInterval(pace);
}

void AccountModel::nap(double seconds, std::function<void(bool)> done) {
  // The record has to exist before the timer starts, because the timer's handle is stored in it.
  napping_ = Napping{nullptr, seconds, std::move(done)};
  napping_->pause = pieces_.clock->after(seconds, [this] { endNap(false); });
}

// The pause ended (cancelled: cut short or stopped). A cut-short pause goes on; the loop is told on
// a later turn of the event loop, so whoever cut it short finishes first.
void AccountModel::endNap(bool cancelled) {
  // A nap that has already ended is ignored, so its callback is not run twice.
  if (!napping_) return;
  // Taken out and cleared before the call, since done can run a pass that starts the next nap in
  // napping_.
  auto done = std::move(napping_->done);
  napping_.reset();
  // A timer that ran out goes on. A cancelled nap goes on only if shortenPause set woken_, not if
  // stopPasses cut it short.
  const bool goOn = cancelled ? woken_ : true;
  woken_ = false;
  if (!cancelled) return done(goOn);
  // Using this as the context object makes Qt drop the queued call if the model is destroyed
  // first.
  QMetaObject::invokeMethod(this, [done = std::move(done), goOn] { done(goOn); }, Qt::QueuedConnection);
}

// Called when the state may ask for a quicker pace. The new interval is compared with the full
// length the nap was started with, not with the time left.
void AccountModel::shortenPause() {
  if (!napping_) return;
  const double interval = passInterval();
  if (!AccountRules::endsPause(napping_->seconds, interval)) return;
  log_.log("the next pass is due in %{public}f s, not %{public}f s; ending the pause", interval, napping_->seconds);
  woken_ = true;
  endNap(true);
}

// ---- One pass ----

bool AccountModel::storedSessionReads(const Result<std::optional<SignedIn>, std::string>& read) {
  if (!read.ok()) {
    // sessionUnreadable_ remembers the failure between passes, so a keyring that stays locked is
    // logged once and not on every pass.
    readFailed(log_, sessionUnreadable_, read.error(),
               "could not read this Mac's stored session, so it stays as it is and this pass does nothing more; "
               "trying again next pass: %{public}s");
    return false;
  }
  readWorked(log_, sessionUnreadable_, "this Mac's stored session can be read again");
  launchReadRefused_ = false;
  return true;
}

void AccountModel::renewSessionIfDue(Done done) {
  const Date now = pieces_.clock->now();
  retryPendingWithdraw(now, [this, now, done = std::move(done)] {
    // While approval is awaited, the pass does this check in place of the renewal and drive steps
    // below.
    if (const auto* waiting = state_.waiting()) return checkApproval(waiting->deviceID, done);
    if (!state_.session()) {
      // If the launch read worked and found no session, the pass ends here without asking the
      // vault again.
      if (!launchReadRefused_ || !state_.signedOut()) return done();
      // The launch could not read the vault: a pass asks again, and a session that reads now is
      // restored as the launch would have.
      loadAtLaunch();
      if (!state_.session()) return done();
    }
    auto read = SignedIn::read(pieces_.vault);
    if (!storedSessionReads(read)) return done();
    // The read worked and found no record, which means signed out. A failed read returned above
    // and leaves the state as it was.
    if (!*read) {
      setState(AccountState{AccountState::SignedOut{}});
      return done();
    }
    const SignedIn record = **read;
    // With 604799 seconds left the session is renewed, with 604800 it is not; one that has already
    // expired is renewed too.
    if (AccountRules::renewalDue(record.expiresAt, now)) return renew(record, done);
    afterRenewal(record, done);
  });
}

void AccountModel::renew(const SignedIn& record, Done done) {
  DeviceSession::open(
      record.deviceID, {{record.orgID, record.orgName, record.role}}, pieces_.keys, sender(record.gateway, record.token),
      [clock = pieces_.clock] { return clock->now(); },
      [this, record, done](DeviceSession::OpenResult r) {
        if (!r.ok()) return renewalFailed(r.error(), record, done);
        // The request worked but opened no session for this organisation. This counts as a failed
        // renewal, yet not as an expired identity, so the device stays signed in.
        if (!*r) return renewalFailed(SIE{SIE::Step{DIE{DIE::NotApprovedInThisOrg{record.orgID}}}}, record, done);
        SignedIn renewed = record;
        // An organisation read while the renewal was out may have changed the role; keep it.
        if (const SignedIn* now = state_.session(); now && now->orgID == renewed.orgID) renewed.role = now->role;
        renewed.token = (*r)->session.opened.token;
        renewed.sessionID = (*r)->session.opened.sessionID;
        renewed.expiresAt = (*r)->session.expiresAt;
        // Signed out, or another sign-in began, while the request was out: nothing is kept.
        if (!state_.session()) return done();
        // Saved before the state changes, so a failed save leaves the old session in state_ while
        // the rest of this pass uses the new token.
        if (auto saved = renewed.save(pieces_.vault); !saved.ok()) return renewalFailed(saved.error(), renewed, done);
        setState(AccountState{AccountState::Session{renewed}});
        // Forced, because the daemon may still hold the old session and the probe would then skip
        // the hand-over. The unforced call in afterRenewal finds this one held and does not hand
        // it over again.
        handSessionToDrives(renewed, true, [this, renewed, done] {
          log_.log("renewed this Mac's session; it now runs to %{public}s", internetDateText(renewed.expiresAt));
          afterRenewal(renewed, done);
        });
      });
}

void AccountModel::renewalFailed(const AccountFlowError& error, const SignedIn& record, Done done) {
  log_.error("could not renew this Mac's session: %{public}s", describe(error));
  // Other errors keep the session, and a later pass tries again. If the user has already signed
  // out, the note is not shown.
  if (identityExpired(error) && state_.session()) {
    forgetSessionLocally();
    signOutHere(std::string(kRanOutNote));
  }
  // Also reached after the sign-out above, where afterRenewal finds no session and just ends the
  // pass.
  afterRenewal(record, std::move(done));
}

void AccountModel::afterRenewal(const SignedIn& record, Done done) {
  if (!state_.session()) return done();
  handSessionToDrives(record, false, [this, record, done] {
    // Checked again because the hand-over went through the drive thread, and a sign-out may have
    // come in meanwhile.
    if (!state_.session()) return done();
    refreshPending(true);
    if (hooks_.refreshDevices) hooks_.refreshDevices();
    // After the renewal, so the read goes with a token that is still good.
    if (orgsDueAtOpen_) {
      orgsDueAtOpen_ = false;
      refreshOrgs();
    }
    if (!AccountRules::teamDrivesDue(tick_)) return done();
    checkTeamDrives(record, done);
  });
}

// ---- The daemon ----

void AccountModel::handSessionToDrives(const SignedIn& record, bool force, Done done) {
  const DaemonRequesting* daemon = pieces_.daemon;
  if (!daemon) return done();
  onDriveThread([this, daemon, force, orgID = record.orgID, token = record.token, done = std::move(done)] {
    std::optional<std::string> outcome;
    bool held = false;
    if (!force) {
      // An empty signIn request asks without handing anything over. Eight bytes ending in 1, the
      // rest 0, mean a session is held; an error, another length or zero leads to a hand-over.
      auto probe = daemon->request(DaemonOp::signIn, {});
      held = probe.ok() && probe->size() == 8 && bigEndian64(*probe) != 0;
    }
    if (!held) {
      auto handed = DeviceSession::handDown(token, orgID, *daemon);
      outcome = handed.ok() ? std::string("handed") : handed.error().message();
    }
    onGui([this, outcome, done] {
      // An empty outcome means the daemon already held a session, so nothing is logged. A refusal
      // is logged and the pass still goes on.
      if (outcome == "handed") {
        log_.log("handed this Mac's session to the drives");
      } else if (outcome) {
        log_.error("the drives would not take this Mac's session: %{public}s", *outcome);
      }
      done();
    });
  });
}

void AccountModel::checkTeamDrives(const SignedIn& record, Done done) {
  const DaemonRequesting* daemon = pieces_.daemon;
  AccountSend send = driveWorkSender(record.gateway, record.token);
  onDriveThread([this, daemon, record, send, done] {
    // What the daemon already has: the drives it serves and those waiting on this device's key.
    std::set<std::string> known;
    DriveGrants::ServedNames served;
    if (daemon) {
      // A daemon that does not answer leaves these sets empty, and adoption is still tried.
      if (auto list = daemon->request(DaemonOp::drives, {}); list.ok()) {
        if (auto drives = decodeDriveList(*list)) {
          for (const auto& d : *drives) {
            known.insert(d.id);
            served[d.id] = d.name;
          }
        }
      }
      if (auto waiting = daemon->request(DaemonOp::driveKeys, {}); waiting.ok()) {
        if (auto drives = decodeDrivesWaitingOnKey(*waiting)) {
          // Drives waiting on a key are known but not yet served, so they get no entry in served.
          for (const auto& d : *drives) known.insert(d.driveID);
        }
      }
    }
    DriveGrants::adopt(record.orgID, known, DriveGrants::daemonCall(daemon, DaemonOp::addDrive), send,
                       [this, record, done](DriveGrants::AdoptResult adopted) {
                         onGui([this, record, done, adopted = std::move(adopted)] {
                           // Renamed on another device: the drive list reads the new label at its
                           // next poll, and the tray and the sidebar row follow it.
                           if (adopted.ok() && !adopted->renamed.empty()) {
                             log_.log("%ld drive(s) renamed for everyone on another device; serving them as %{public}s now",
                                      static_cast<int64_t>(adopted->renamed.size()),
                                      AccountRules::commaJoined(adopted->renamed));
                             if (hooks_.refreshDrives) hooks_.refreshDrives();
                           }
                           if (adopted.ok() && !adopted->added.empty()) {
                             const auto& names = adopted->added;
                             log_.log("received %ld drive(s) from the team; restarting the drives to serve them",
                                      static_cast<int64_t>(names.size()));
                             setNote(AccountRules::addedDrivesNote(names, record.orgName));
                             // The daemon serves added drives from its next start, hence the offer
                             // to restart.
                             offerRestart(names);
                             if (hooks_.refreshDrives) hooks_.refreshDrives();
                           } else if (!adopted.ok()) {
                             const auto& error = adopted.error();
                             const std::string description = std::visit(
                                 [](const auto& e) -> std::string {
                                   using E = std::decay_t<decltype(e)>;
                                   if constexpr (std::is_same_v<E, DriveGrants::AdoptFailed>) {
                                     return "adoptFailed(drive: " + e.drive + ", why: " + e.why + ")";
                                   } else if constexpr (std::is_same_v<E, SignInError>) {
                                     return e.description();
                                   } else if constexpr (std::is_same_v<E, SerialisationError>) {
                                     return "serialisation(" + e.what + ")";
                                   } else {
                                     return GatewayRetry::describe(e);
                                   }
                                 },
                                 error);
                             log_.error("could not check for drives shared with this Mac: %{public}s", description);
                             // Only this error names a drive, so only it changes the note; the
                             // others are just logged. Drive X refused with " full.\n" reads
                             // "Couldn't add X to this device: full. Your files weren't touched."
                             if (const auto* failed = std::get_if<DriveGrants::AdoptFailed>(&error)) {
                               setNote(couldNotAddDriveLine(failed->drive, failed->why));
                             }
                           }
                           // Runs whether or not adoption worked. The grants are not needed here;
                           // their arrival ends the pass.
                           shareDriveKeys(record, [done](std::optional<Grants>) { done(); });
                         });
                       },
                       served);
  });
}

}  // namespace pelk::app::account
