/*
 * Sends invites, creates drives and reads the signed-in person's organisations and profile, all
 * against the gateway of the current session. Both actions go through runAnswer, which raises the
 * working flag, hands the action an offline sentence and one answer callback, and turns the
 * outcome into the note. generation_ is captured when work starts and compared when a reply lands,
 * before the note, organisations, profile or invite outcome is written. Creating a drive has two
 * halves, the gateway's and the daemon's; madeNotAdded_ carries a drive that got through only the
 * first to the next create of that name.
 */
#include "app/account/account_model.h"

#include <algorithm>

#include "app/account/account_rules.h"
#include "app/account/drive_creation.h"
#include "app/account/drive_grants.h"
#include "app/account/drive_names.h"
#include "app/account/fresh_sign_in.h"
#include "app/account/invites.h"

namespace pelk::app::account {

void AccountModel::runAnswer(const std::string& label, ActionBody body) {
  setWorking(true);
  const uint64_t generation = generation_;
  // The earlier action is not cancelled: the generation voids what it still brings.
  running_ = AccountTask();
  body(offlineWaitSentence(label), [this, label, generation](ActionAnswer answer) {
    const std::string sentence = answer.ok() ? *answer : requestFailureSentence(label, answer.error());
    if (generation == generation_) {
      setNote(sentence);
      refreshPending(true);
      if (hooks_.refreshDevices) hooks_.refreshDevices();
    } else {
      log_.log("%{public}s ended after this device left that session; its sentence was dropped", label);
    }
    // Outside the generation check on purpose: a dropped sentence must still end the working
    // state.
    setWorking(false);
  });
}

void AccountModel::setWorking(bool working) {
  if (working == working_) return;
  working_ = working;
  emit workingChanged();
}

// The signal goes out only on a real change. The argument always fills the optional, so only
// clearCreation can empty it again.
void AccountModel::setCreation(DriveCreation creation) {
  if (creation == creation_) return;
  creation_ = std::move(creation);
  emit creationChanged();
}

void AccountModel::clearCreation() {
  if (!creation_) return;
  creation_.reset();
  emit creationChanged();
}

void AccountModel::refreshOrgs() {
  const SignedIn* record = state_.session();
  if (!record) {
    // Without a session the list empties synchronously and readFinished is not called, so a caller
    // must not wait for that hook here.
    if (!orgs_.empty()) {
      orgs_.clear();
      emit orgsChanged();
    }
    return;
  }
  readOrgsAndProfile(*record, generation_);
}

// Reads in sequence: the list first, then the profile, which is requested only after a list that
// loaded. Every path ends in exactly one finished(), dropped and failed replies included, so
// whoever counts readFinished is never left waiting.
void AccountModel::readOrgsAndProfile(const SignedIn& record, uint64_t generation) {
  AccountSend send = sender(record.gateway, record.token);
  send(ControlPlane::Call{"GET", "/v1/orgs", {}}, [this, generation, send](GatewayCallResult r) {
    auto finished = [this] {
      if (hooks_.readFinished) hooks_.readFinished(AccountHooks::Read::organisations);
    };
    if (generation != generation_) {
      log_.log("an organization list read before this device left its session arrived after; dropped");
      return finished();
    }
    std::optional<std::vector<ControlPlane::Org>> list;
    // Both a status other than 200 and a body readOrgs rejects leave list empty, and orgs_ then
    // stays as it was.
    if (r.ok() && r->status == 200) {
      if (auto read = ControlPlane::readOrgs(r->body); read.ok()) list = std::move(*read);
    }
    if (!list) {
      log_.error("the organisations this person belongs to could not be loaded; the list shown is from the last good check");
      return finished();
    }
    // Runs before the list is moved into orgs_ below, and even when the list is equal to the one
    // held.
    takeRoleFrom(*list);
    if (*list != orgs_) {
      orgs_ = std::move(*list);
      emit orgsChanged();
    }
    // The profile is a second round trip, so the generation is compared again when it lands. A
    // reply with neither name nor picture keeps the profile held; one with either replaces it
    // whole, so a name alone clears an earlier picture.
    SignInFlow::readProfile(send, [this, generation, finished](SignInFlow::Profile profile) {
      if (generation != generation_) {
        log_.log("a profile read before this device left its session arrived after; dropped");
      } else if ((profile.name || profile.picture) && profile != profile_) {
        profile_ = std::move(profile);
        emit profileChanged();
      }
      finished();
    });
  });
}

// Brings the session's role in line with the gateway's entry for the session's own organisation.
// An organisation that is not listed, an empty role or an equal one changes nothing.
void AccountModel::takeRoleFrom(const std::vector<ControlPlane::Org>& list) {
  const SignedIn* record = state_.session();
  if (!record) return;
  auto org = std::find_if(list.begin(), list.end(), [&](const ControlPlane::Org& o) { return o.id == record->orgID; });
  if (org == list.end() || org->role.empty() || org->role == record->role) return;
  // A copy is edited because record points at the session inside state_, which setState replaces.
  // A failed save is only logged: the running session takes the new role either way.
  SignedIn changed = *record;
  changed.role = org->role;
  log_.log("the gateway now gives this person the role %{public}s here, not %{public}s", changed.role, record->role);
  // The next launch starts from the stored record and a renewal rebuilds the session from it.
  if (auto saved = changed.save(pieces_.vault); !saved.ok())
    log_.error("could not keep the changed role in this device's stored session: %{public}s", saved.error().description());
  setState(AccountState{AccountState::Session{changed}});
}

void AccountModel::invite(const std::string& typedEmail, const std::string& role) {
  // Whatever happens next, the outcome shown so far was another invite's.
  setInviteOutcome(std::nullopt);
  const SignedIn* signedIn = state_.session();
  if (!signedIn) return;
  const std::string email = horizontalSpaceTrimmed(typedEmail);
  const SignedIn record = *signedIn;
  const std::string label = "invite " + email;
  // Numbers the invites so that an older one ending late cannot overwrite the outcome of a newer
  // one.
  const uint64_t number = ++invites_;
  runAnswer(label, [this, record, email, role, label, number](const std::string& offline,
                                                             std::function<void(ActionAnswer)> answer) {
    // Shared with sendInvite, which sets it on a 201. The sentence alone does not tell a sent
    // invite from a refused one, as both arrive as ok answers.
    auto invited = std::make_shared<bool>(false);
    const uint64_t generation = generation_;
    sendInvite(offline, record, email, role, invited,
               [this, label, number, generation, invited, answer = std::move(answer)](ActionAnswer outcome) {
                 // Only the newest invite of this session speaks for the sheet.
                 if (generation == generation_ && number == invites_)
                   setInviteOutcome(InviteOutcome{
                       outcome.ok() ? *outcome : requestFailureSentence(label, outcome.error()), *invited});
                 // Passed on after the outcome is set, so the outcome is in place by the time
                 // runAnswer lowers the working flag.
                 answer(std::move(outcome));
               });
  });
}

void AccountModel::setInviteOutcome(std::optional<InviteOutcome> outcome) {
  if (outcome == invite_outcome_) return;
  invite_outcome_ = std::move(outcome);
  emit inviteOutcomeChanged();
}

// Sends one request, or two when the gateway wants a fresh sign-in. Each path calls answer once;
// Err is kept for requests that got no reply, while a refusal by the gateway is an ok answer
// carrying its sentence.
void AccountModel::sendInvite(const std::string& offline, const SignedIn& record, const std::string& email,
                              const std::string& role, std::shared_ptr<bool> invited,
                              std::function<void(ActionAnswer)> answer) {
  std::optional<std::string> held;
  // Only an admin invite offers a token already held. With none held the request goes without one,
  // and the gateway's reply decides whether the person is asked.
  if (role == "admin" && pieces_.freshSignIn) held = pieces_.freshSignIn->heldToken();
  AccountSend send = taskSender(record.gateway, record.token, offline);
  send(Invites::call(record.orgID, email, role, held), [this, record, email, role, send, invited, answer](GatewayCallResult r) {
    if (!r.ok()) return answer(Err(passedOn(std::move(r).error())));
    if (!Invites::wantsFreshSignIn(r->status, r->body)) {
      *invited = r->status == 201;
      return answer(Invites::sentence(r->status, email, role));
    }
    // The question follows the gateway's reply, not the role, so a member's invite refused this
    // way opens it too.
    askFreshSignIn(Invites::freshSignInTitle(email), [record, email, role, send, invited, answer](std::optional<std::string> token) {
      if (!token) return answer(Invites::notFreshSentence(email));
      // The last request: a second refusal for want of a fresh sign-in is not asked again.
      send(Invites::call(record.orgID, email, role, token), [email, role, invited, answer](GatewayCallResult again) {
        if (!again.ok()) return answer(Err(passedOn(std::move(again).error())));
        if (Invites::wantsFreshSignIn(again->status, again->body)) return answer(Invites::notFreshSentence(email));
        *invited = again->status == 201;
        answer(Invites::sentence(again->status, email, role));
      });
    });
  });
}

void AccountModel::askFreshSignIn(const std::string& title, std::function<void(std::optional<std::string>)> answer) {
  // With no FreshSignIn the caller gets no token, which sendInvite words as a missing fresh
  // sign-in.
  if (!pieces_.freshSignIn) return answer(std::nullopt);
  // The question waits for a person, so the model does not wait for it as it goes: it answers
  // nothing once the model's work is closed.
  pieces_.freshSignIn->token(title, [inFlight = work_, answer = std::move(answer)](std::optional<std::string> token) {
    if (!inFlight->closed()) answer(std::move(token));
  });
}

void AccountModel::createDrive(const std::string& typed, const std::string& whoCanOpen, DriveCompletion completion) {
  const SignedIn* signedIn = state_.session();
  if (!signedIn) return;
  // The trimmed name is used from here on: in the sheet, the label, the request and the
  // madeNotAdded_ key. "Later" and " Later" therefore meet under one key.
  const std::string name = driveNameTrimmed(typed);
  setCreation(DriveCreation{DriveCreation::Kind::creating, name});
  const SignedIn record = *signedIn;
  runAnswer("create " + name, [this, record, name, whoCanOpen, completion = std::move(completion)](
                                  const std::string& offline, std::function<void(ActionAnswer)> answer) {
    sendCreateDrive(offline, record, name, whoCanOpen, completion, std::move(answer));
  });
}

void AccountModel::sendCreateDrive(const std::string& offline, const SignedIn& record, const std::string& name,
                                   const std::string& whoCanOpen, DriveCompletion completion,
                                   std::function<void(ActionAnswer)> answer) {
  // Looked up before any request, so a retry after a daemon failure goes straight to the daemon.
  // The key holds the organisation too, because the same name in another one is a different drive.
  if (auto kept = madeNotAdded_.find({record.orgID, name}); kept != madeNotAdded_.end()) {
    log_.log("drive %{public}s was made at PELK before and not added here; adding it without making another",
             kept->second);
    return addCreatedDrive(record, kept->second, name, std::move(completion), std::move(answer));
  }
  const std::string label = "create " + name;
  taskSender(record.gateway, record.token, offline)(
      newDriveCall(record.orgID, name, whoCanOpen),
      [this, record, name, label, completion, answer](GatewayCallResult r) {
        if (!r.ok()) {
          AccountFlowError error = passedOn(std::move(r).error());
          // The sentence is built before error is moved into the answer.
          setCreation(DriveCreation{DriveCreation::Kind::failed, requestFailureSentence(label, error)});
          return answer(Err(std::move(error)));
        }
        const DriveCreationReply reply = DriveCreationReply::read(r->status, r->body, name, record.orgName);
        // The presence of an id, not the status, decides success. Refusals carry two wordings:
        // sheet goes to the creation and note to the action's answer.
        if (!reply.id) {
          log_.error("creating a drive was refused: HTTP %ld", r->status);
          setCreation(DriveCreation{DriveCreation::Kind::failed, reply.sheet});
          return answer(reply.note);
        }
        addCreatedDrive(record, *reply.id, name, completion, answer);
      });
}

// Second half of creating, shared by a new drive and a kept one. A daemon failure is answered as
// an ok sentence, not as Err, because runAnswer would word an Err as a failed gateway request.
void AccountModel::addCreatedDrive(const SignedIn& record, const std::string& driveID, const std::string& name,
                                   DriveCompletion completion, std::function<void(ActionAnswer)> answer) {
  addDriveToDaemon(driveID, name, [this, record, driveID, name, completion, answer](pelk::Result<bool, DaemonError> added) {
    const std::pair<std::string, std::string> key{record.orgID, name};
    if (!added.ok()) {
      log_.error("PELK made drive %{public}s, and this device's daemon did not add it: %{public}s; creating it again "
                 "adds it",
                 driveID, added.error().description());
      madeNotAdded_[key] = driveID;
      const std::string sentence = madeButNotAddedSentence(name, DriveGrants::daemonWhy(added.error()));
      setCreation(DriveCreation{DriveCreation::Kind::failed, sentence});
      return answer(sentence);
    }
    // Erasing is harmless when the key was never there, as for a drive added at the first attempt.
    // An added value of false means the daemon had the drive already, and counts as success.
    madeNotAdded_.erase(key);
    log_.log("created drive %{public}s; %{public}s", driveID, *added ? "added here" : "it was here already");
    // Created carries the id: the sheet recognises the drive in the list by it, since a label that
    // differs in form from the name, or a same-named drive of another organisation, would mislead.
    auto finish = [this, driveID, name, answer] {
      setCreation(DriveCreation{DriveCreation::Kind::created, driveID});
      offerRestart({name});
      if (hooks_.refreshDrives) hooks_.refreshDrives();
      answer(createdSentence(name));
    };
    if (!completion) return finish();
    // The completion holds finish and decides when it runs. Until then the creation stays at
    // creating and the action stays working.
    completion(driveID, finish);
  });
}

// Makes the daemon call on the drive thread and hands the result back through onGui, because done
// changes the creation, madeNotAdded_ and the note. The call and its body are built before the
// hop.
void AccountModel::addDriveToDaemon(const std::string& driveID, const std::string& name,
                                    std::function<void(pelk::Result<bool, DaemonError>)> done) {
  onDriveThread([this, call = DriveGrants::daemonCall(pieces_.daemon, DaemonOp::addDrive),
                 body = DriveGrants::addDriveBody(driveID, name, ""), done = std::move(done)] {
    auto reply = call(body);
    // A first byte of 1 means newly added. An empty reply or another first byte gives false, which
    // is still a success.
    pelk::Result<bool, DaemonError> added =
        reply.ok() ? pelk::Result<bool, DaemonError>(!reply->empty() && (*reply)[0] == 1) : Err(reply.error());
    onGui([done, added = std::move(added)] { done(added); });
  });
}

}  // namespace pelk::app::account
