/*
 * Carries a registering account from choosing a kind and a name to a session in the new
 * organisation. The form methods change a copy of the draft, publish it with setDraft and store it
 * with keepDraft. setUp then starts foundingTask, which sends the request and hands over to
 * signInToFounded, where the organisation list settles the outcome. Between presses sent_
 * remembers what became of the request, and generation_ tells a late reply that its sign-in is
 * over.
 */
#include "app/account/account_model.h"

#include "app/account/account_rules.h"
#include "app/account/founding.h"

namespace pelk::app::account {

namespace {

using SIE = SignInError;

// The sign-in refusals that end the registration the way they end a sign-in.
bool stopsTheSignIn(const AccountFlowError& error) {
  const auto* sie = std::get_if<SIE>(&error);
  if (!sie) return false;
  if (std::holds_alternative<SIE::Refused>(sie->value) || std::holds_alternative<SIE::Declined>(sie->value) ||
      std::holds_alternative<SIE::NoOrganization>(sie->value)) {
    return true;
  }
  const auto* bare = std::get_if<SIE::Bare>(&sie->value);
  // Any other error answers false, so foundingFailed keeps the form open for another press.
  return bare && *bare == SIE::Bare::identityExpired;
}

}  // namespace

void AccountModel::chooseKind(OrgKind kind) {
  if (!state_.registering() || !draft_) return;
  RegistrationDraft draft = *draft_;
  draft.kind = kind;
  setDraft(std::move(draft));
  keepDraft();
}

void AccountModel::chooseKind(DraftKind kind) {
  // Without this return, NoKind would fall through the conditional below and be stored as
  // business.
  if (kind == DraftKind::NoKind) return;
  chooseKind(kind == DraftKind::Personal ? OrgKind::personal : OrgKind::business);
}

void AccountModel::continueRegistration() {
  if (state_.registering() && draft_) {
    RegistrationDraft draft = *draft_;
    if (draft.kind) {
      draft.naming = true;
      // The suggestion fills only an empty name and only for a personal organisation, so a typed
      // name survives going back and forth.
      if (draft.kind == OrgKind::personal && draft.name.empty()) draft.name = suggestedName_;
    }
    setDraft(std::move(draft));
    keepDraft();
  }
  setNote("");
}

void AccountModel::backToKind() {
  // Once a request may have gone out, the name has to stay the one that was sent, because later
  // presses only look for its result.
  if (sent_) return;
  if (state_.registering() && draft_) {
    RegistrationDraft draft = *draft_;
    // An untouched suggestion is dropped so that it doesn't carry over to a business: "Bo Lima"
    // becomes empty, while " Bo's Studio " is kept.
    if (draft.name == suggestedName_) draft.name.clear();
    draft.naming = false;
    setDraft(std::move(draft));
    keepDraft();
  }
  setNameRefused(std::nullopt);
  setNote("");
}

void AccountModel::setOrganizationName(const std::string& typed) {
  if (sent_) return;
  if (state_.registering() && draft_) {
    RegistrationDraft draft = *draft_;
    // Kept exactly as typed, outer spaces included; setUp makes the canonical form when it sends.
    draft.name = typed;
    setDraft(std::move(draft));
    keepDraft();
  }
  setNameRefused(std::nullopt);
}

void AccountModel::setUp() {
  const auto* registering = state_.registering();
  if (!registering || !draft_ || !draft_->kind || !draft_->naming || working_) return;
  // The panel shows the same check's refusal beside the name.
  if (RegistrationCopy::nameRefusal(draft_->name)) return;
  // A restored draft can be here without a signed-in identity, and founding needs its token, so
  // the sign-in ends instead.
  if (!identity_ || !server_) return signInFailed(SIE{SIE::Bare::identityExpired});
  const std::string name = canonicalName(draft_->name);
  setNote("");
  setNameRefused(std::nullopt);
  // Blocks a second press until the work ends, so every path through the callbacks below has to
  // clear it.
  setWorking(true);
  // The earlier task is not cancelled: the generation voids what it still brings.
  running_ = AccountTask();
  foundingTask(name, *identity_, registering->deviceID, *draft_->kind, *server_, generation_);
}

// Only cancels; the note and the end of the working state come from the callback.
void AccountModel::stopWaiting() { running_.cancel(); }

void AccountModel::foundingTask(const std::string& name, const BrowserAuth::Identity& identity,
                                const std::string& deviceID, OrgKind kind, const std::string& gateway,
                                uint64_t generation) {
  // Once a request went, nothing founds again: the sign-in flow reads the organisation list.
  if (sent_) return signInToFounded(name, identity, deviceID, kind, generation);
  AccountSend send = taskSender(gateway, identity.token, foundingOfflineNote(setUpPhrase(name)));
  const FoundingRequest request{name, kind, deviceID, identity.email};
  send(foundCall(name, kind, deviceID), [this, request, identity, generation](GatewayCallResult reply) {
    // The person has left this sign-in, so the draft, note and sent_ must not be touched by its
    // reply.
    if (generation != generation_) return setWorking(false);
    auto answer = readFounding(reply, request, log_);
    if (!answer.ok()) return foundingFailed(passedOn(std::move(answer).error()), request.name, request.kind, generation);
    using Bare = FoundingAnswer::Bare;
    // Tested before the std::get below, which throws if the variant holds a NameRefused.
    if (const auto* refused = std::get_if<FoundingAnswer::NameRefused>(&answer->value)) {
      log_.log("PELK refused the organization name: %{public}s", RegistrationCopy::nameRefusalText(refused->why));
      setNameRefused(refused->why);
      return setWorking(false);
    }
    switch (std::get<Bare>(answer->value)) {
      case Bare::founded:
        setSent(FoundingSent::founded);
        break;
      // A lost answer or a 503 arrives here rather than as an error. Both this case and founded go
      // on to the sign-in, and sent_ must be set first because it picks the wording there.
      case Bare::unheard:
        setSent(FoundingSent::maybe);
        break;
      case Bare::kindRefused:
        if (state_.registering() && draft_) {
          RegistrationDraft draft = *draft_;
          // Returns the form to its first question but leaves the name: business "Acme" becomes no
          // kind, "Acme".
          draft.kind.reset();
          draft.naming = false;
          setDraft(std::move(draft));
          keepDraft();
        }
        setNote(std::string(kKindRefusedNote));
        return setWorking(false);
      case Bare::deviceRefused:
        setNote(std::string(kDeviceRefusedNote));
        return setWorking(false);
    }
    signInToFounded(request.name, identity, request.deviceID, request.kind, generation);
  });
}

// The sign-in flow again, which reads the organisations: the new one opens a session (or leaves
// this device waiting in it), and a list without it says a lost founding founded nothing.
void AccountModel::signInToFounded(const std::string& name, const BrowserAuth::Identity& identity,
                                   const std::string& deviceID, OrgKind kind, uint64_t generation) {
  const std::string phrase = sent_ == FoundingSent::founded ? finishSigningInPhrase(name) : setUpPhrase(name);
  deviceStep(identity, deviceID, foundingOfflineNote(phrase), [this, name, kind, generation](SignInFlow::StepResult step) {
    if (generation != generation_) return setWorking(false);
    if (!step.ok()) return foundingFailed(std::move(step).error(), name, kind, generation);
    if (std::holds_alternative<SignInFlow::Step::Register>(step->value)) {
      log_.log("the founding whose answer was lost founded nothing; Set up is offered again");
      // Clearing sent_ lets the next press found again. After a 503, the second press only reads
      // the list, and the third sends a new request.
      setSent(std::nullopt);
      setNote(foundingDroppedNote(name));
      return setWorking(false);
    }
    // Set before applyStep, since the sign-in completed there uses it up.
    foundedThisSignIn_ = true;
    applyStep(*step, generation);
    setWorking(false);
  });
}

void AccountModel::foundingFailed(const AccountFlowError& error, const std::string& name, OrgKind kind,
                                  uint64_t generation) {
  if (generation != generation_) return setWorking(false);
  if (stopsTheSignIn(error)) {
    signInFailed(error);
    return setWorking(false);
  }
  if (sent_ == FoundingSent::maybe) {
    log_.log("founding may have landed, and reading whether it did stopped: %{public}s", describe(error));
  } else if (sent_ == FoundingSent::founded) {
    // With nothing sent, a gateway retry error is logged only if it is a transport error; the
    // others just get the note. Testing for null first keeps the dereference valid.
    log_.log("founded the organization, and signing in to it stopped: %{public}s", describe(error));
  } else if (const auto* retry = std::get_if<GatewayRetry::Error>(&error);
             !retry || std::holds_alternative<GatewayRetry::TransportError>(*retry)) {
    log_.log("setting up an organization stopped: %{public}s", describe(error));
  }
  // sent_ is left as it is, so the next press resumes by signing in if a request went, or founds
  // if none did.
  setNote(foundingStoppedNote(sent_, error, kind, name));
  setWorking(false);
}

}  // namespace pelk::app::account
