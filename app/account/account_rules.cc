/*
 * Answers the account model's questions from the arguments it is given and keeps nothing between
 * calls. The accessors read one alternative of the AccountState variant and give null for the
 * others; the pace, idle, generation and copy rules branch on that. A waiting screen's copy is
 * built in two steps, from standingOrgs to waitingCopy, with a hold cutting the path short. For
 * drive keys, drivesToOffer filters by the entries grantedEntry builds, and tallyGrant then sorts
 * the failures into kinds, which decides what is left to offer again.
 */
#include "app/account/account_rules.h"

#include <algorithm>
#include <cctype>

#include "app/account/reply_readers.h"

namespace pelk::app::account {

const SignedIn* AccountState::session() const {
  // The pointer given back points into this state's own variant, so it is good only until the
  // state is replaced or destroyed.
  const auto* s = std::get_if<Session>(&value);
  return s ? &s->signedIn : nullptr;
}

const AccountState::Waiting* AccountState::waiting() const { return std::get_if<Waiting>(&value); }
const AccountState::Registering* AccountState::registering() const { return std::get_if<Registering>(&value); }

std::string_view AccountState::name() const {
  // Indexed by the variant's position, so the order here has to follow the order of the
  // alternatives in AccountState. An alternative added there needs its name at the same place.
  static constexpr std::string_view kNames[] = {"signedOut", "signingIn", "waiting", "registering", "signedIn"};
  return kNames[value.index()];
}

namespace AccountRules {
namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  // Taking the character as unsigned matters: std::tolower is undefined for negative values other
  // than EOF, which a plain char can hold for bytes above 127.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

// Past the end the difference is negative and so also under the limit, which is why no separate
// check is made. With exactly 604800 s left it is not due yet.
bool renewalDue(Date expiresAt, Date now) { return expiresAt - now < kRenewWithin; }

bool teamDrivesDue(int64_t tick) { return tick % 3 == 0; }

double passInterval(const Pace& pace) {
  // One reason is enough to fall back to the 20 s pass, whatever the copy asks for: a held wait
  // whose copy says 60 still gets 20. The count is compared strictly, so 6 unanswered reads keep
  // the waiting pace and the 7th ends it.
  if (!pace.waiting || pace.held || pace.standingRouteMissing || pace.unanswered > kUnansweredBeforeSlowing) {
    return kPassSeconds;
  }
  return pace.copy ? pace.copy->pollEvery : kFirstPollSeconds;
}

// Equal lengths do not end the pause, so an unchanged pace lets it run out: 20 against 3 ends it,
// 20 against 20 does not.
bool endsPause(double pausing, double interval) { return pausing > interval; }

bool holdsOffIdle(const AccountState& state, bool held) {
  // Signing in is decided before the hold is looked at; the hold matters to waiting alone.
  if (state.signingIn()) return true;
  return state.waiting() && !held;
}

std::string_view answerWhat(const SignInFlow::Step& step) {
  using Step = SignInFlow::Step;
  if (std::holds_alternative<Step::Opened>(step.value)) return "a sign-in";
  if (std::holds_alternative<Step::Waiting>(step.value)) return "still waiting";
  return "who this is for";
}

bool answerApplies(uint64_t started, uint64_t current, const AccountState& state) {
  // The generation is not enough by itself: applyStep moves to Session without raising it, so the
  // state check is what turns down a further answer of the same generation.
  return started == current && (state.waiting() || state.registering() || state.signingIn());
}

WaitingCopy sessionUnsavedCopy() {
  WaitingCopy copy;
  copy.title = "This device is approved";
  copy.why =
      "This device is approved, but it couldn't save its sign-in just now, so it isn't signed in yet. Your files "
      "weren't touched. Make sure this device is unlocked and has free space, then press Check now.";
  copy.showCode = false;
  copy.deadEnd = false;
  copy.pollEvery = 3;
  return copy;
}

WaitingCopy signInRanOutCopy() {
  WaitingCopy copy;
  copy.title = "Waiting for approval";
  copy.why =
      "Still waiting for approval. Your sign-in on this device lasts an hour, so sign in again to keep waiting. The "
      "code stays the same, and if someone approves this device meanwhile, it finishes as soon as you're back.";
  copy.showCode = true;
  copy.deadEnd = true;
  // Read by passInterval only when the pace is not marked held; with held set it returns 20 before
  // it reaches the copy.
  copy.pollEvery = 60;
  return copy;
}

std::optional<std::vector<Standing::Org>> standingOrgs(const AccountState& state, const std::optional<Standing>& standing,
                                                      const std::optional<std::vector<std::string>>& otherMacs) {
  const auto* waiting = state.waiting();
  // No value means "not waiting", while a wait in no organisation gives an empty list. Callers can
  // tell the two apart.
  if (!waiting) return std::nullopt;
  // A known standing is taken whole, even with an empty list, and otherMacs then plays no part in
  // the result.
  if (standing) return standing->orgs;
  std::vector<Standing::Org> orgs;
  for (const ControlPlane::Org& org : waiting->orgs) {
    // A listing that was never read and one that came back empty both end up as no own approvers.
    orgs.push_back({org.id, org.name, org.role, "pending", otherMacs.value_or(std::vector<std::string>{}), true});
  }
  return orgs;
}

std::optional<WaitingCopy> waitingCopy(const AccountState& state, const std::optional<AccountHold>& hold,
                                       const std::optional<Standing>& standing,
                                       const std::optional<std::vector<std::string>>& otherMacs) {
  // This return also makes the dereference of standingOrgs below valid, because that result is
  // empty just when the state is not waiting.
  if (!state.waiting()) return std::nullopt;
  // The hold is looked at before the standing, so a paused wait shows its own copy even when the
  // standing is known.
  if (hold) {
    if (std::holds_alternative<AccountHold::SignInRanOut>(hold->value)) return signInRanOutCopy();
    return sessionUnsavedCopy();
  }
  // Only a listing of the person's other approved devices tells that this is not their first one.
  return WaitingCopy::make(*standingOrgs(state, standing, otherMacs), otherMacs && !otherMacs->empty());
}

bool signedInSessionEnded(const AccountState& state, bool callersFlag, bool sessionEnded) {
  return state.session() && (callersFlag || sessionEnded);
}

SessionRefusal readSessionRefusal(std::string_view body) {
  const auto reason = jsonString("reason", body);
  if (reason == "revoked") {
    // The detail is read only after "revoked"; a body with a detail but no reason is unexplained.
    // A revoked body with a missing or unknown detail counts as ended elsewhere.
    return jsonString("detail", body) == "signed_out" ? SessionRefusal::signedOutElsewhere : SessionRefusal::endedElsewhere;
  }
  if (reason == "expired") return SessionRefusal::expired;
  return SessionRefusal::unexplained;
}

std::optional<std::string> refusalSentence(SessionRefusal refusal, std::string_view orgName) {
  // There is no default label, so a compiler that warns about unhandled enumerators can point here
  // when one is added. Until it gets a case it would yield no sentence.
  switch (refusal) {
    case SessionRefusal::signedOutElsewhere:
      return std::string(
          "This device was signed out of your PELK account. Your files weren't touched, and cached files still open. "
          "Sign in to carry on; it needs no code.");
    case SessionRefusal::endedElsewhere:
      return "This device was signed out of " + std::string(orgName) +
             " from another device. Your files weren't touched, and cached files still open. Sign in to carry on. If "
             "it shows a code, an owner or admin needs to approve this device again.";
    case SessionRefusal::expired:
      return std::string(
          "Your sign-in on this device ran out. Your files weren't touched, and cached files still open. Sign in again "
          "to carry on.");
    case SessionRefusal::unexplained:
      break;
  }
  return std::nullopt;
}

std::string finishSettingUpNote(std::string_view email) {
  return "Finish setting up PELK DRIVE as " + std::string(email) + ". Sign in to carry on.";
}

std::optional<std::string> notInvitedLine(const std::optional<std::string>& notInvited) {
  if (!notInvited) return std::nullopt;
  return (notInvited->empty() ? std::string("That email") : *notInvited) +
         " isn't on the list yet. Use the email your invite was sent to, or ask for access and we'll be in touch.";
}

std::string approvedNote(std::string_view orgName) {
  return "You're in. This device is approved for " + std::string(orgName) + ", and your drives are on their way.";
}

std::string foundedNote(std::string_view orgName) {
  return "You're signed in, and " + std::string(orgName) + " is ready. Create your first drive under Drives.";
}

std::string addedDrivesNote(const std::vector<std::string>& names, std::string_view orgName) {
  return "Added " + commaJoined(names) + " from " + std::string(orgName) + ". It appears in a moment.";
}

std::optional<std::string> shownHolder(const std::optional<std::string>& lastAccount, std::string_view signingIn) {
  // An empty stored account counts as none. Lowering is for the comparison alone: the name handed
  // back keeps its stored spelling.
  if (!lastAccount || lastAccount->empty() || lowered(*lastAccount) == lowered(signingIn)) return std::nullopt;
  return lastAccount;
}

RegistrationDraft draftFor(const std::optional<RegistrationDraft>& kept, const std::string& email) {
  // The kept draft comes back whole, including its own spelling of the e-mail, so it can differ in
  // case from the one passed in.
  if (kept && lowered(kept->email) == lowered(email)) return *kept;
  return RegistrationDraft{email, std::nullopt, "", false};
}

// drivesToOffer looks up this exact text, so whatever records a delivery has to build its entry
// here too.
std::string grantedEntry(std::string_view driveID, std::string_view deviceID) {
  return std::string(driveID) + ":" + std::string(deviceID);
}

std::vector<std::string> drivesToOffer(const std::vector<std::string>& driveIDs, const std::string& deviceID,
                                       const std::set<std::string>& granted) {
  std::vector<std::string> offer;
  for (const auto& id : driveIDs) {
    if (!granted.contains(grantedEntry(id, deviceID))) offer.push_back(id);
  }
  return offer;
}

// Sorts failures into three kinds: a drive that stays, one not served here, and a real failure.
// With four offered and one failure of each kind, shared is 1, failed is 1, and two are recorded:
// the delivered one and the one that stays.
GrantTally tallyGrant(const std::vector<std::string>& offered, const std::vector<DriveGrants::GrantFailure>& failures,
                      const std::map<std::string, std::string>& names) {
  GrantTally tally;
  std::set<std::string> failedIDs;
  for (const auto& f : failures) {
    // The staying reason must match in full, while the not-served one below is searched for inside
    // a longer message.
    if (f.reason == kStaysReason) {
      tally.stayIDs.push_back(f.driveID);
      auto name = names.find(f.driveID);
      tally.grant.stays.push_back(name == names.end() || name->second.empty() ? "A drive" : name->second);
    } else {
      // Staying drives never enter this set, which is how the loop below comes to record them
      // along with the delivered ones.
      failedIDs.insert(f.driveID);
      if (f.reason.find(kNotServedHere) == std::string::npos) tally.realFailures.push_back(f);
    }
  }
  for (const auto& id : offered) {
    if (!failedIDs.contains(id)) tally.recorded.push_back(id);
  }
  // Both sizes are cast before subtracting, because an unsigned difference would wrap if there
  // were more failures than offers. Failures of every kind lower this number.
  tally.grant.shared = static_cast<int64_t>(offered.size()) - static_cast<int64_t>(failures.size());
  tally.grant.failed = static_cast<int64_t>(tally.realFailures.size());
  return tally;
}

std::string commaJoined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

RestartOffer restartOffer(const std::vector<std::string>& names) {
  // Joined once and used in both the title and the lead, so the two name the same drives in the
  // same order.
  const std::string joined = commaJoined(names);
  return {"Show " + joined + " now", "To show " + joined + " on this device,",
          "If you'd rather wait, it shows up after the next Reconnect or when this device restarts."};
}

}  // namespace AccountRules
}  // namespace pelk::app::account
