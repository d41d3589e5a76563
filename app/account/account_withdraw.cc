/*
 * Takes a waiting device off the gateway's list by two roads. An owed withdraw is kept in the
 * vault and goes out through sendOwedWithdraw, at once from rememberWithdraw or later from
 * retryPendingWithdraw; withdrawing_ keeps a second one from starting until the first has settled.
 * The other road, withdrawAndSwitch, holds the person on the waiting screen until the answer is
 * in, and drops answers whose generation is no longer current. On both, an answer that the device
 * was not withdrawn leads to deviceApproval, which reads the device list to learn why.
 */
#include "app/account/account_model.h"

#include "app/account/withdraw.h"

namespace pelk::app::account {

namespace {

// Shown when no answer came, when the gateway refused, and when a 200 could not be read as a yes
// or no.
constexpr std::string_view kNotTakenOff =
    "We couldn't take this device off the waiting list just now, so it's still waiting here. Nothing changed. Check "
    "this device's connection, then press Use a different account again.";
// Shown only when the gateway said the device was not withdrawn and the device list could not be
// read to explain it.
constexpr std::string_view kCouldNotTell =
    "We couldn't tell whether this device came off the waiting list, so it's still waiting here. Nothing on this "
    "device changed. Press Use a different account again in a moment.";

}  // namespace

void AccountModel::rememberWithdraw(const std::string& deviceID, const BrowserAuth::Identity& identity) {
  // The record carries its own token and web session, so it can still be sent after identity_ is
  // gone or the app has restarted.
  const PendingWithdraw record =
      OwedWithdraw::owed(deviceID, identity.token, identity.webSession, identity.identityID);
  const bool kept = OwedWithdraw::keep(record, pieces_.vault);
  // An earlier first try is left to end on its own; the vault settles what its answer still does.
  leaving_ = AccountTask();
  // With another withdraw still out, this one is not sent now; the kept record waits for
  // retryPendingWithdraw.
  if (withdrawing_) return;
  sendOwedWithdraw(record, kept, leaving_, [] {});
}

// Calls done on the early returns too, so a caller waiting for the pass to end is not left hanging
// when nothing is due.
void AccountModel::retryPendingWithdraw(Date now, Done done) {
  if (withdrawing_) return done();
  auto due = OwedWithdraw::dueNow(std::nullopt, pieces_.vault, referenceSeconds(now));
  if (!due) return done();
  sendOwedWithdraw(*due, true, AccountTask(), std::move(done));
}

void AccountModel::sendOwedWithdraw(const PendingWithdraw& record, bool kept, AccountTask task, Done done) {
  if (!server_) return done();
  // Set only after the server_ check: without a server no answer would ever clear it, and later
  // withdraws would be held back for good.
  withdrawing_ = true;
  sentWithdraw_ = record.device;
  OwedWithdraw::send(record, kept, taskSender(std::move(task), *server_, record.token, std::nullopt), pieces_.vault,
                     [clock = pieces_.clock] { return referenceSeconds(clock->now()); },
                     [this, record, done = std::move(done)](OwedWithdraw::Settled settled) {
                       // A 4xx such as 401 clears the device remembered as sent, while a 500
                       // leaves it. The comparison keeps an answer for one device from clearing
                       // another's.
                       if (settled.status >= 400 && settled.status <= 499 && sentWithdraw_ == record.device) {
                         sentWithdraw_.reset();
                       }
                       // The flag drops before done runs, so done may itself start the next
                       // withdraw.
                       auto finish = [this, done] {
                         withdrawing_ = false;
                         done();
                       };
                       // For notWithdrawn the flag stays up through the second request, and
                       // explainKeptRow calls finish once the device list has answered.
                       if (settled.kind != OwedWithdraw::Settled::Kind::notWithdrawn) return finish();
                       explainKeptRow(record, finish);
                     });
}

// The gateway kept the device listed: approved meanwhile, already gone, or it cannot be told.
void AccountModel::explainKeptRow(const PendingWithdraw& record, Done done) {
  deviceApproval(record.device, record.token, *server_, [this, record, done](std::optional<bool> approved) {
    // record.tries counts the tries before this one, so a record with tries 0 is logged as try 1.
    const int64_t attempt = record.tries + 1;
    if (!approved) {
      log_.error(
          "PELK did not withdraw this device, and its device list could not be read to say why; its id is kept, and "
          "the next sign-in checks it");
    } else if (*approved) {
      log_.error(
          "this device was approved before its withdraw arrived (try %{public}ld); it stays set up for that account, "
          "and its id is kept",
          attempt);
      // The note is for a signed-out screen; if the person has signed in again meanwhile, only the
      // log tells of it.
      if (state_.signedOut()) setNote(approvedBeforeWithdrawLine(lastAccount_.value_or("")));
    } else {
      log_.log("this device was already off the waiting list (a repeat after a lost reply)");
      // Neither approved nor waiting means the withdraw has already reached its goal, so this ends
      // as a success and the id goes.
      OwedWithdraw::forgetDeviceID(pieces_.vault, record.device);
      log_.log("this Mac is off the waiting list (try %{public}ld)", attempt);
    }
    done();
  });
}

void AccountModel::dropPendingWithdraw(const std::string& deviceID) {
  // A withdraw owed for a different device is left alone.
  if (!OwedWithdraw::owes(pieces_.vault, deviceID)) return;
  (void)pieces_.vault.remove(kPendingWithdrawAccount);
  leaving_.cancel();
  log_.log("waiting again on the row an earlier Cancel was withdrawing; that withdraw is dropped");
}

void AccountModel::withdrawAndSwitch(const std::string& deviceID, std::optional<BrowserAuth::Identity> identity,
                                     uint64_t generation) {
  auto finish = [this, generation] {
    // After a second press withdrawingFrom_ holds the newer generation, so the first press's late
    // answer must not clear it.
    if (withdrawingFrom_ && withdrawingFrom_->second == generation) withdrawingFrom_.reset();
  };
  // Without a token or a server no request can be made, so the switch goes ahead and the device
  // stays listed.
  if (!identity || !server_) {
    log_.error("no sign-in in hand to withdraw this waiting Mac; it stays on the list until someone declines it");
    switchAccounts();
    return finish();
  }
  // Copied so that the follow-up question goes to the gateway that answered the withdraw, even if
  // server_ changes in between.
  const std::string gateway = *server_;
  AccountSend send =
      taskSender(gateway, identity->token, offlineWaitSentence("take this device off the waiting list"));
  send(withdrawCall(deviceID, identity->webSession), [this, deviceID, identity = *identity, gateway, generation,
                                                       finish](GatewayCallResult r) {
    if (generation != generation_) return finish();
    if (!r.ok()) {
      setOffline(std::nullopt);
      log_.error("could not withdraw this waiting Mac: %{public}s", describe(r.error()));
      setNote(std::string(kNotTakenOff));
      return finish();
    }
    // Three outcomes: true, false, or empty for another status or an unreadable body. Empty equals
    // neither true nor false, so it falls through to the 401 check and then to the refusal below.
    const std::optional<bool> withdrawn = r->status == 200 ? readWithdrawn(r->body) : std::nullopt;
    if (withdrawn == true) {
      switchAccounts();
      return finish();
    }
    if (withdrawn == false) {
      return deviceApproval(deviceID, identity.token, gateway, [this, identity, generation,
                                                               finish](std::optional<bool> approved) {
        // Checked again because the person may have pressed or cancelled while the device list was
        // being read.
        if (generation != generation_) return finish();
        if (!approved) {
          log_.error(
              "PELK did not withdraw this waiting Mac, and its device list could not be read to say why; still "
              "waiting rather than signing in on a guess");
          setNote(std::string(kCouldNotTell));
        } else if (*approved) {
          log_.log("this Mac was approved before it could be withdrawn; it stays with that account");
          setNote(justApprovedLine(identity.email));
        } else {
          log_.log("this waiting Mac was already off the list (a repeat after a lost reply)");
          switchAccounts();
        }
        finish();
      });
    }
    if (r->status == 401) {
      log_.log("the sign-in this Mac waited with ran out; signing in as the same account again to withdraw it");
      // Remembers the unfinished switch across the new sign-in. The e-mail goes along as a hint,
      // since the withdraw needs a fresh token from the same account.
      switchAfterSignIn_ = true;
      signIn(std::optional<std::string>(identity.email));
      return finish();
    }
    log_.error("withdrawing this waiting Mac was refused: HTTP %ld", r->status);
    setNote(std::string(kNotTakenOff));
    finish();
  });
}

// The device id and identity are dropped before signIn, so the next account does not start out
// with those of the last one. No e-mail is passed, which leaves the choice of account open.
void AccountModel::switchAccounts() {
  (void)pieces_.vault.remove(kDeviceIDAccount);
  identity_.reset();
  log_.log("withdrew this waiting Mac; signing in with a different account");
  signIn(std::optional<std::string>());
}

// Answers true for approved, false for not approved, and empty when the list could not be had.
// Callers must keep empty apart from false, because false lets them treat the device as off the
// list.
void AccountModel::deviceApproval(const std::string& deviceID, const std::string& token, const std::string& gateway,
                                  std::function<void(std::optional<bool>)> done) {
  sender(gateway, token)(ControlPlane::Call{"GET", "/v1/devices", {}},
                         [deviceID, done = std::move(done)](GatewayCallResult r) {
                           done(r.ok() ? deviceApprovalFrom(r->status, r->body, deviceID) : std::nullopt);
                         });
}

}  // namespace pelk::app::account
