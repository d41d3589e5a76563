/*
 * Carries out one check of a device that waits for approval and acts on the answer. checkApproval
 * asks the gateway for the device's standing, and the resulting StandingVerdict says whether to
 * keep waiting, stop, or run the full sign-in check. Answers arrive later, when the person may
 * have cancelled or signed in anew, so callbacks compare the generation or device id they started
 * with before they change anything. unanswered_ and standingRouteMissing_ carry over from one
 * check to the next and decide when the full check stands in.
 */
#include "app/account/account_model.h"

#include "app/account/account_rules.h"
#include "app/account/withdraw.h"
#include "platform/unicode.h"

namespace pelk::app::account {

namespace {

using SIE = SignInError;

constexpr std::string_view kRanOutNote =
    "Your sign-in has run out, so this device stopped where it was. Sign in again to carry on.";
constexpr std::string_view kNoInternetLine = "Waiting for the internet to come back. This device keeps checking.";
// Unanswered standing reads in a row after which the full check stands in for the standing.
constexpr int64_t kUnansweredForFullCheck = 7;

// A failure of the connection itself, as opposed to the gateway answering badly.
bool isTransportFailure(const GatewayCallError& error) {
  // Any other kind of error, and a transport error that isOffline does not count, gives false. The
  // person then reads that PELK isn't answering, not that the internet is away.
  const auto* retry = std::get_if<GatewayRetry::Error>(&error);
  const auto* transport = retry ? std::get_if<GatewayRetry::TransportError>(retry) : nullptr;
  return transport && GatewayRetry::isOffline(*transport);
}

}  // namespace

// Runs done on every path, early returns included, so the caller can hang its next step on it.
void AccountModel::checkApproval(const std::string& deviceID, Done done) {
  if (withdrawingFrom_ && withdrawingFrom_->first == deviceID) {
    log_.log("no approval check while this device's withdraw is out");
    return done();
  }
  // Any hold pauses the checks, not only a sign-in that ran out.
  if (hold_) return done();
  const uint64_t generation = generation_;
  askStanding(deviceID, generation, [this, deviceID, generation, done](StandingVerdict verdict) {
    // For the other two verdicts askStanding has already applied what the answer meant.
    if (verdict != StandingVerdict::fullCheck) return done();
    fullCheck(deviceID, generation, done);
  });
}

// The sign-in flow again with the identity the device waits with, as the old way of waiting.
void AccountModel::fullCheck(const std::string& deviceID, uint64_t generation, Done done) {
  // Nothing can be asked without an identity and a server, so the wait ends here with a note and
  // no request.
  if (!identity_ || !server_) {
    setState(AccountState{AccountState::SignedOut{}});
    setNote(std::string(kRanOutNote));
    return done();
  }
  SignInFlow::Inputs in;
  in.identity = *identity_;
  in.gateway = *server_;
  in.deviceName = deviceName();
  in.device = pieces_.keys;
  in.deviceID = deviceID;
  // A check must not enrol: if the gateway no longer lists this device, a new one would otherwise
  // take its place.
  in.mayEnrol = false;
  in.now = [clock = pieces_.clock] { return clock->now(); };
  SignInFlow::next(std::move(in), sender(*server_, identity_->token),
                   [this, deviceID, generation, done](SignInFlow::StepResult step) {
                     if (!step.ok()) {
                       // A failure from an earlier generation is ignored, but done still runs.
                       if (accepts(generation, "a failure")) signInFailed(step.error());
                       return done();
                     }
                     // A 404 on the standing means either an older gateway or a device that is
                     // gone. A full check that still says Waiting settles it as the former, so it
                     // is logged here, and only once.
                     if (standingRouteMissing_ && !routeMissingSaid_ &&
                         std::holds_alternative<SignInFlow::Step::Waiting>(step->value)) {
                       routeMissingSaid_ = true;
                       log_.error(
                           "standing route missing for %{public}s: PELK still lists this device, so the gateway is "
                           "older than the route; waiting the old way, the full sign-in check every 20 s, with words "
                           "that cannot tell who is able to approve",
                           deviceID);
                     }
                     applyStep(*step, generation);
                     done();
                   });
}

void AccountModel::askStanding(const std::string& deviceID, uint64_t generation,
                               std::function<void(StandingVerdict)> done) {
  if (!identity_ || !server_) return done(StandingVerdict::fullCheck);
  sender(*server_, identity_->token)(standingCall(deviceID), [this, deviceID, generation,
                                                              done = std::move(done)](GatewayCallResult r) {
    if (!r.ok()) {
      // A call that failed outright leaves unanswered_ alone. Only answers that came but could not
      // be read count towards the full check, so a lost connection keeps the wait going as it was.
      if (!standingStillCurrent(deviceID, generation)) return done(StandingVerdict::stop);
      setChecking(std::string(isTransportFailure(r.error()) ? kNoInternetLine : kStandingUnreadableLine));
      log_.log("could not read where this device stands: %{public}s; still waiting, asking again", describe(r.error()));
      return done(StandingVerdict::keepWaiting);
    }
    const StandingAnswer answer = readStanding(r->status, r->body);
    if (!standingStillCurrent(deviceID, generation)) return done(StandingVerdict::stop);
    standingRead(deviceID, answer, std::move(done));
  });
}

void AccountModel::standingRead(const std::string& deviceID, const StandingAnswer& answer,
                                std::function<void(StandingVerdict)> done) {
  if (const auto* unreadable = std::get_if<StandingAnswer::Unreadable>(&answer.value)) {
    setChecking(std::string(kStandingUnreadableLine));
    ++unanswered_;
    // Reads 1 to 6 keep waiting. The seventh makes 7 < 7 false, logs the error and asks for the
    // full check. The eighth asks for it too but logs nothing, as the count is then past the
    // equality below.
    if (unanswered_ < kUnansweredForFullCheck) {
      log_.log("PELK did not say where this device stands (%{public}s); still waiting, asking again", unreadable->what);
      return done(StandingVerdict::keepWaiting);
    }
    if (unanswered_ == kUnansweredForFullCheck) {
      log_.error(
          "could not read where this device stands %ld times in a row (last: %{public}s): checking the old way, the "
          "full sign-in check every 20 s, until it answers",
          unanswered_, unreadable->what);
    }
    return done(StandingVerdict::fullCheck);
  }
  // Any readable answer ends the run of silent reads, even a refusal or a 404.
  if (unanswered_ > 0) {
    log_.log("PELK says where this device stands again, after %ld reads it did not; back to the 3 s pace", unanswered_);
    unanswered_ = 0;
  }
  if (std::holds_alternative<StandingAnswer::Refused>(answer.value)) {
    setChecking(std::nullopt);
    holdSignInRanOut();
    return done(StandingVerdict::stop);
  }
  if (std::holds_alternative<StandingAnswer::RouteMissing>(answer.value)) {
    if (!standingRouteMissing_) {
      log_.log("standing answered 404: an older gateway, or a row PELK no longer lists; the full check tells which");
    }
    // Set before done runs, because the full check that follows reads it. The old standing is
    // cleared, as it can no longer be confirmed.
    standingRouteMissing_ = true;
    setStanding(std::nullopt);
    setChecking(std::nullopt);
    return done(StandingVerdict::fullCheck);
  }
  standingRouteMissing_ = false;
  // The other three alternatives have returned above. A new one added to StandingAnswer needs its
  // own branch before this line, or std::get throws.
  Standing standing{std::get<StandingAnswer::Orgs>(answer.value).orgs};
  // Worked out before the standing is moved away on the next line.
  const StandingOutcome outcome = outcomeOf(standing);
  setStanding(std::move(standing));
  setChecking(std::nullopt);
  switch (outcome.kind) {
    case StandingOutcome::Kind::approved:
      log_.log("this device is approved; signing in");
      // The standing says only that the device is approved. The session itself comes from the full
      // check.
      return done(StandingVerdict::fullCheck);
    case StandingOutcome::Kind::noOrganization: {
      // Falls back from the identity's e-mail to the last account's. If both are missing or empty,
      // the note reads "invite your email again".
      std::string email = "your email";
      if (identity_ && !identity_->email.empty()) {
        email = identity_->email;
      } else if (lastAccount_ && !lastAccount_->empty()) {
        email = *lastAccount_;
      }
      signInFailed(SIE{SIE::NoOrganization{email, deviceID}});
      return done(StandingVerdict::stop);
    }
    case StandingOutcome::Kind::declined:
      signInFailed(SIE{SIE::Declined{outcome.declinedIn}});
      return done(StandingVerdict::stop);
    case StandingOutcome::Kind::waiting:
      break;
  }
  done(StandingVerdict::keepWaiting);
}

// False also writes the log line, so call it only when an answer is about to be dropped.
bool AccountModel::standingStillCurrent(const std::string& deviceID, uint64_t generation) {
  const auto* waiting = state_.waiting();
  if (generation == generation_ && waiting && waiting->deviceID == deviceID) return true;
  log_.log("dropped a standing the panel had moved past");
  return false;
}

void AccountModel::holdSignInRanOut() {
  // A repeated refusal changes nothing and logs nothing. state_ is left alone, so the wait keeps
  // its device id.
  if (hold_ && std::holds_alternative<AccountHold::SignInRanOut>(hold_->value)) return;
  log_.log(
      "the sign-in this device waits with ran out; the wait pauses on the same row until the person signs in again");
  setHold(AccountHold{AccountHold::SignInRanOut{}});
  setChecking(std::nullopt);
  setNote("");
}

void AccountModel::checkNow() {
  const auto* waiting = state_.waiting();
  if (!waiting) return;
  if (hold_) {
    if (const auto* unsaved = std::get_if<AccountHold::SessionUnsaved>(&hold_->value)) {
      // A copy, because clearing the hold destroys the session that unsaved points into. The step
      // is then applied again with the session in hand, without asking the gateway.
      const SignedIn session = unsaved->session;
      setHold(std::nullopt);
      return applyStep(SignInFlow::Step{SignInFlow::Step::Opened{session}}, generation_);
    }
  }
  checkApproval(waiting->deviceID, [] {});
}

void AccountModel::enterWaiting(const std::string& deviceID, std::vector<ControlPlane::Org> orgs,
                                std::optional<std::string> code) {
  setState(AccountState{AccountState::Waiting{deviceID, std::move(orgs), std::move(code)}});
  setNote("");
}

void AccountModel::followUpStanding() {
  const auto* waiting = state_.waiting();
  if (!waiting) return;
  const std::string deviceID = waiting->deviceID;
  // Runs after an answer has come back, so it holds its own copies of the id and generation and
  // looks at the wait again. Other Macs are read only while the standing route is missing and no
  // list is known yet.
  auto otherMacs = [this, deviceID, generation = generation_] {
    const auto* still = state_.waiting();
    if (generation != generation_ || !still || still->deviceID != deviceID) return;
    if (standingRouteMissing_ && !otherMacs_) readOtherMacs(deviceID);
  };
  // No extra read when the standing is known, the route is missing, or too many reads have already
  // gone unanswered.
  if (standing_ || standingRouteMissing_ || unanswered_ > AccountRules::kUnansweredBeforeSlowing) return otherMacs();
  askStanding(deviceID, generation_, [otherMacs](StandingVerdict verdict) {
    // A fullCheck verdict starts no full check here; that is left to checkApproval.
    if (verdict != StandingVerdict::stop) otherMacs();
  });
}

void AccountModel::readOtherMacs(const std::string& deviceID) {
  if (!identity_ || !server_) return;
  // Copied now, since identity_ may have changed by the time the answer comes.
  const std::string identityID = identity_->identityID;
  sender(*server_, identity_->token)(
      ControlPlane::Call{"GET", "/v1/devices", {}}, [this, deviceID, identityID](GatewayCallResult r) {
        const auto* waiting = state_.waiting();
        if (!waiting || waiting->deviceID != deviceID) return;
        std::optional<std::vector<std::string>> names;
        if (r.ok() && r->status == 200) names = otherApprovedMacNames(r->body, deviceID, identityID);
        // otherMacs_ stays as it was, so a later followUpStanding can try again if it is still
        // unset.
        if (!names) {
          log_.error("could not read this person's other Macs; the waiting screen does not name the one that approves");
          return;
        }
        // An empty list is an answer too: it differs from an unset otherMacs_, so the first one is
        // stored and signalled.
        if (names == otherMacs_) return;
        otherMacs_ = std::move(names);
        emit otherMacsChanged();
      });
}

void AccountModel::freeRefusedDevice(const AccountFlowError& error) {
  const auto* sie = std::get_if<SIE>(&error);
  if (!sie) return;
  std::optional<std::string> device;
  if (std::holds_alternative<SIE::Declined>(sie->value)) {
    // Declined is not asked for a device id here, so the id comes from the wait, or from the vault
    // when there is no wait.
    if (const auto* waiting = state_.waiting()) {
      device = waiting->deviceID;
    } else if (auto stored = pieces_.vault.read(kDeviceIDAccount); stored.ok() && stored->has_value()) {
      device = platform::lossy_utf8(**stored);
    }
  } else if (const auto* none = std::get_if<SIE::NoOrganization>(&sie->value)) {
    device = none->device_id;
  } else {
    const auto* bare = std::get_if<SIE::Bare>(&sie->value);
    // A device that is gone needs no withdraw, so only its stored id is forgotten. Other bare
    // errors free nothing.
    if (!bare || *bare != SIE::Bare::deviceGone) return;
    log_.error(
        "PELK no longer lists this waiting device (withdrawn or removed elsewhere): the wait ends, and nothing is "
        "enrolled in its place");
    if (const auto* waiting = state_.waiting()) OwedWithdraw::forgetDeviceID(pieces_.vault, waiting->deviceID);
    return;
  }
  // The withdraw is made with the identity the device waited with, so identity_ must still be set
  // when this runs.
  if (identity_ && device && !device->empty()) {
    log_.log("freeing this device: it was declined, or is in no organization");
    return rememberWithdraw(*device, *identity_);
  }
  log_.error(
      "a declined or organization-less device could not be freed: no sign-in in hand to withdraw it with; it stays "
      "listed until it is removed");
}

}  // namespace pelk::app::account
