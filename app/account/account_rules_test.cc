// The account model's pure rules as tables: renewal and shared-drive timing, the pace, the idle
// hold, the generation rule, the waiting copies, session refusals, the notes and the grant tally.
#include "app/account/account_rules.h"

#include <gtest/gtest.h>

namespace pelk::app::account {
namespace {

using namespace AccountRules;
using std::chrono::seconds;

// A fixed instant, so the one-second limits below come out the same whenever the tests run.
const Date kNow = Date(seconds(1'800'000'000));

// The device id and code are fillers; the tests vary the organisations, since those are what the
// copies are built from.
AccountState waitingIn(std::vector<ControlPlane::Org> orgs) {
  return AccountState{AccountState::Waiting{"dev-1", std::move(orgs), std::string("ABCDEF")}};
}

// Sets just two fields. The rules tested with it ask whether the state is a session, not what the
// session holds.
SignedIn session() {
  SignedIn s;
  s.orgName = "Acme";
  s.token = "tok";
  return s;
}

TEST(AccountRules, RenewsInTheLastWeekAndPastTheEnd) {
  // One second on either side of the limit: 604799 s left is under seven days and due, exactly
  // 604800 s is not. The last two cases lie further out, one second past the end and thirty days
  // ahead.
  EXPECT_TRUE(renewalDue(kNow + seconds(604799), kNow));
  EXPECT_FALSE(renewalDue(kNow + seconds(604800), kNow));
  EXPECT_TRUE(renewalDue(kNow - seconds(1), kNow));
  EXPECT_FALSE(renewalDue(kNow + seconds(2592000), kNow));
}

TEST(AccountRules, SharedDrivesOnTheFirstPassThenEveryThird) {
  // Seven ticks cover the first pass and two full rounds of three, so both the start at 0 and the
  // repeat at 3 and 6 are pinned.
  const bool due[] = {true, false, false, true, false, false, true};
  for (int64_t tick = 0; tick < 7; ++tick) EXPECT_EQ(teamDrivesDue(tick), due[tick]) << tick;
}

TEST(AccountRules, ThePaceOfEachState) {
  WaitingCopy deadEnd;
  // Only the pace is set, because passInterval reads nothing else from the copy; its deadEnd flag
  // stays at the default.
  deadEnd.pollEvery = 60;
  struct Case {
    Pace pace;
    double seconds;
  };
  // The values fill Pace in order: waiting, held, route missing, unanswered, copy. The third and
  // fourth rows share a 60 s copy and differ in the hold alone, giving 60 and 20. The last two sit
  // on either side of the limit, where 6 unanswered still polls at 3 s and 7 drops to 20 s.
  const Case cases[] = {
      {{false, false, false, 0, std::nullopt}, 20},
      {{true, false, false, 0, std::nullopt}, 3},
      {{true, false, false, 0, deadEnd}, 60},
      {{true, true, false, 0, deadEnd}, 20},
      {{true, false, true, 0, std::nullopt}, 20},
      {{true, false, false, 6, std::nullopt}, 3},
      {{true, false, false, 7, std::nullopt}, 20},
  };
  // Comparing doubles exactly works here because passInterval hands back whole constants or the
  // copy's value without arithmetic.
  for (const Case& c : cases) EXPECT_EQ(passInterval(c.pace), c.seconds);
  EXPECT_TRUE(endsPause(20, 3));
  EXPECT_FALSE(endsPause(3, 20));
  // Equal lengths are the edge case: a pause already as long as the new interval is left to run.
  EXPECT_FALSE(endsPause(20, 20));
}

TEST(AccountRules, IdleIsHeldOffWhileSigningInAndWaitingWithoutAHold) {
  // No organisations are needed, since the idle rule looks at the state and the hold and at
  // nothing inside the wait.
  const AccountState waiting = waitingIn({});
  EXPECT_TRUE(holdsOffIdle(AccountState{AccountState::SigningIn{}}, false));
  EXPECT_TRUE(holdsOffIdle(waiting, false));
  EXPECT_FALSE(holdsOffIdle(waiting, true));
  EXPECT_FALSE(holdsOffIdle(AccountState{AccountState::SignedOut{}}, false));
  // Registering is the state to watch here: an answer still applies to it, yet it does not keep
  // the device from idling.
  EXPECT_FALSE(holdsOffIdle(AccountState{AccountState::Registering{"dev-1"}}, false));
  EXPECT_FALSE(holdsOffIdle(AccountState{AccountState::Session{session()}}, false));
}

TEST(AccountRules, AnAnswerAppliesOnlyToItsGenerationWhileSigningInWaitingOrRegistering) {
  using Step = SignInFlow::Step;
  EXPECT_EQ(answerWhat(Step{Step::Opened{}}), "a sign-in");
  EXPECT_EQ(answerWhat(Step{Step::Waiting{}}), "still waiting");
  // Register has no branch of its own in answerWhat; this pins the words it reaches by falling
  // through.
  EXPECT_EQ(answerWhat(Step{Step::Register{}}), "who this is for");
  const AccountState signingIn{AccountState::SigningIn{}};
  EXPECT_TRUE(answerApplies(4, 4, signingIn));
  EXPECT_TRUE(answerApplies(4, 4, waitingIn({})));
  EXPECT_TRUE(answerApplies(4, 4, AccountState{AccountState::Registering{"d"}}));
  // The two conditions fail separately: here the state is right but the generation is one behind,
  // while in the next two the generation matches and the state is wrong.
  EXPECT_FALSE(answerApplies(3, 4, signingIn));
  EXPECT_FALSE(answerApplies(4, 4, AccountState{AccountState::SignedOut{}}));
  EXPECT_FALSE(answerApplies(4, 4, AccountState{AccountState::Session{session()}}));
}

TEST(AccountRules, ThePausedWaitsHaveTheirOwnCopies) {
  const std::vector<ControlPlane::Org> orgs = {{"o1", "Acme", "member"}};
  // Neither a standing nor a listing is passed, so the copy can come from nothing but the hold.
  auto ranOut = waitingCopy(waitingIn(orgs), AccountHold{AccountHold::SignInRanOut{}}, std::nullopt, std::nullopt);
  ASSERT_TRUE(ranOut);
  EXPECT_EQ(ranOut->title, "Waiting for approval");
  EXPECT_EQ(ranOut->why,
            "Still waiting for approval. Your sign-in on this device lasts an hour, so sign in again to keep waiting. The "
            "code stays the same, and if someone approves this device meanwhile, it finishes as soon as you're back.");
  // Each of these is optional and the test is for presence, so a single one being set fails the
  // line. The paused copies fill just the title and the reason.
  EXPECT_FALSE(ranOut->how || ranOut->lost || ranOut->footer);
  EXPECT_TRUE(ranOut->showCode);
  EXPECT_TRUE(ranOut->deadEnd);
  EXPECT_EQ(ranOut->pollEvery, 60);

  // The same wait with the other hold, so every difference between the two copies comes from the
  // hold.
  auto unsaved = waitingCopy(waitingIn(orgs), AccountHold{AccountHold::SessionUnsaved{session()}}, std::nullopt, std::nullopt);
  ASSERT_TRUE(unsaved);
  EXPECT_EQ(unsaved->title, "This device is approved");
  EXPECT_EQ(unsaved->why,
            "This device is approved, but it couldn't save its sign-in just now, so it isn't signed in yet. Your files "
            "weren't touched. Make sure this device is unlocked and has free space, then press Check now.");
  EXPECT_FALSE(unsaved->how || unsaved->lost || unsaved->footer);
  EXPECT_FALSE(unsaved->showCode);
  EXPECT_FALSE(unsaved->deadEnd);
  EXPECT_EQ(unsaved->pollEvery, 3);

  // Outside waiting there is no copy at all, not an empty one.
  EXPECT_FALSE(waitingCopy(AccountState{AccountState::SigningIn{}}, std::nullopt, std::nullopt, std::nullopt));
}

TEST(AccountRules, StandingOrgsComeFromTheStandingElseFromTheOrganisationsWaitedIn) {
  const std::vector<ControlPlane::Org> orgs = {{"o1", "Acme", "admin"}, {"o2", "Beta", "member"}};
  EXPECT_FALSE(standingOrgs(AccountState{AccountState::SignedOut{}}, std::nullopt, std::nullopt));
  // With no standing, both organisations are assumed pending and both get the same own approver,
  // while id, name and role carry over from the wait.
  auto assumed = standingOrgs(waitingIn(orgs), std::nullopt, std::vector<std::string>{"Studio"});
  ASSERT_TRUE(assumed);
  EXPECT_EQ(*assumed, (std::vector<Standing::Org>{{"o1", "Acme", "admin", "pending", {"Studio"}, true},
                                                  {"o2", "Beta", "member", "pending", {"Studio"}, true}}));
  // An unread listing must give an empty approver list, not a missing result.
  EXPECT_EQ(standingOrgs(waitingIn(orgs), std::nullopt, std::nullopt)->at(0).ownApprovers, std::vector<std::string>{});
  // Declined and with no team approver, so it differs from the assumed values in both; a result
  // built from the wait instead would fail the comparison.
  const Standing known{{{"o1", "Acme", "admin", "declined", {}, false}}};
  EXPECT_EQ(*standingOrgs(waitingIn(orgs), known, std::nullopt), known.orgs);
  // The expected copy is made with false because no listing was passed, and an unread listing says
  // nothing about other devices.
  EXPECT_EQ(*waitingCopy(waitingIn(orgs), std::nullopt, known, std::nullopt), WaitingCopy::make(known.orgs, false));
}

// An owner waiting with no device of their own signed in: told their devices left only when the
// listing shows they have another one; on their first device, the team's approval as anyone's.
TEST(AccountRules, AnOwnersFirstDeviceIsNotToldItsDevicesLeft) {
  const std::vector<ControlPlane::Org> orgs = {{"o1", "My team", "owner"}};
  // The two standings differ in the last value alone, whether the team has an approver: true here,
  // false in the next one.
  const Standing owner{{{"o1", "My team", "owner", "pending", {}, true}}};
  const Standing lone{{{"o1", "My team", "owner", "pending", {}, false}}};
  const std::string left = "None of your devices are signed in to My team any more, so an admin of My team needs to approve this device.";
  const std::string team = "An owner or admin of My team needs to approve this device. That way nobody else can add a "
                           "device to your organization.";
  const std::string nobody = "None of My team's owners or admins has a device signed in right now, so there's nobody to "
                             "approve this device. Your files weren't touched. When one of them signs in on a device, "
                             "this device shows up there, and it signs in by itself once they approve it.";
  // The first two rows expect the same sentence on purpose: a listing not read and a listing with
  // nothing in it must both avoid claiming that the person's devices left. The third changes the
  // listing alone, and the fourth the team approver alone.
  const struct {
    const char* name;
    Standing standing;
    std::optional<std::vector<std::string>> otherMacs;
    std::string why;
  } cases[] = {
      {"first device, other devices not listed", owner, std::nullopt, team},
      {"first device, listed with none besides", owner, std::vector<std::string>{}, team},
      {"another device listed", owner, std::vector<std::string>{"Laptop"}, left},
      {"first device, no other approver", lone, std::vector<std::string>{}, nobody},
  };
  for (const auto& c : cases) {
    const auto copy = waitingCopy(waitingIn(orgs), std::nullopt, c.standing, c.otherMacs);
    // Asserted before the dereference below, with the row's name in the message, as the rows share
    // one loop.
    ASSERT_TRUE(copy) << c.name;
    EXPECT_EQ(copy->why, c.why) << c.name;
  }
  // The remaining pairing: another device is listed, but nobody in the team can approve. The title
  // still has to say that no device can.
  EXPECT_EQ(waitingCopy(waitingIn(orgs), std::nullopt, lone, std::vector<std::string>{"Laptop"})->title,
            "No device can approve this device");
}

TEST(AccountRules, TheSessionEndedFlagCountsOnlyWhileSignedIn) {
  const AccountState states[] = {AccountState{AccountState::SignedOut{}}, AccountState{AccountState::SigningIn{}},
                                 waitingIn({}), AccountState{AccountState::Registering{"d"}}};
  for (const auto& s : states) {
    // Both flags are raised, the input most likely to give true, so a false here can come only
    // from the state.
    EXPECT_FALSE(signedInSessionEnded(s, true, true)) << s.name();
  }
  const AccountState in{AccountState::Session{session()}};
  // Either flag is enough alone, which shows that the rule joins them with "or".
  EXPECT_TRUE(signedInSessionEnded(in, true, false));
  EXPECT_TRUE(signedInSessionEnded(in, false, true));
  EXPECT_FALSE(signedInSessionEnded(in, false, false));
}

TEST(AccountRules, SessionRefusalsAndTheirSentences) {
  struct Case {
    std::string body;
    SessionRefusal refusal;
  };
  // The first three rows share a reason and differ in the detail, where just "signed_out" changes
  // the outcome. The rest show what counts as unexplained: an unknown reason, a detail without a
  // reason, text that is not JSON, and an empty body.
  const Case cases[] = {
      {R"({"reason":"revoked","detail":"signed_out"})", SessionRefusal::signedOutElsewhere},
      {R"({"reason":"revoked"})", SessionRefusal::endedElsewhere},
      {R"({"reason":"revoked","detail":"removed"})", SessionRefusal::endedElsewhere},
      {R"({"reason":"expired"})", SessionRefusal::expired},
      {R"({"reason":"locked"})", SessionRefusal::unexplained},
      {R"({"detail":"signed_out"})", SessionRefusal::unexplained},
      {"not json", SessionRefusal::unexplained},
      {"", SessionRefusal::unexplained},
  };
  for (const Case& c : cases) EXPECT_EQ(readSessionRefusal(c.body), c.refusal) << c.body;
  // The name is passed for every refusal, but only the endedElsewhere sentence puts it in.
  EXPECT_EQ(*refusalSentence(SessionRefusal::signedOutElsewhere, "Acme"),
            "This device was signed out of your PELK account. Your files weren't touched, and cached files still open. "
            "Sign in to carry on; it needs no code.");
  EXPECT_EQ(*refusalSentence(SessionRefusal::endedElsewhere, "Acme"),
            "This device was signed out of Acme from another device. Your files weren't touched, and cached files still "
            "open. Sign in to carry on. If it shows a code, an owner or admin needs to approve this device again.");
  EXPECT_EQ(*refusalSentence(SessionRefusal::expired, "Acme"),
            "Your sign-in on this device ran out. Your files weren't touched, and cached files still open. Sign in again "
            "to carry on.");
  // No sentence is a result in its own right here, so the test looks for absence and not for empty
  // text.
  EXPECT_FALSE(refusalSentence(SessionRefusal::unexplained, "Acme"));
}

TEST(AccountRules, TheNotes) {
  EXPECT_EQ(finishSettingUpNote("ana@example.test"), "Finish setting up PELK DRIVE as ana@example.test. Sign in to carry on.");
  EXPECT_FALSE(notInvitedLine(std::nullopt));
  // An empty string is a kept notice without an address and still gives a line, unlike the missing
  // value above.
  EXPECT_EQ(*notInvitedLine(std::string()),
            "That email isn't on the list yet. Use the email your invite was sent to, or ask for access and we'll be in "
            "touch.");
  EXPECT_EQ(*notInvitedLine(std::string("bo@example.test")),
            "bo@example.test isn't on the list yet. Use the email your invite was sent to, or ask for access and we'll "
            "be in touch.");
  // Two names and then one, so the separator is seen between names and not after a single one.
  EXPECT_EQ(addedDrivesNote({"A", "B"}, "Team"), "Added A, B from Team. It appears in a moment.");
  EXPECT_EQ(addedDrivesNote({"Photos"}, "Acme"), "Added Photos from Acme. It appears in a moment.");
  EXPECT_EQ(approvedNote("Acme"), "You're in. This device is approved for Acme, and your drives are on their way.");
  EXPECT_EQ(foundedNote("Acme"), "You're signed in, and Acme is ready. Create your first drive under Drives.");
}

TEST(AccountRules, TheHolderNamedAndTheDraftResumed) {
  EXPECT_EQ(shownHolder(std::string("bo@example.test"), "ana@example.test"), "bo@example.test");
  // The accounts differ in case alone and count as the same one, so no holder is named.
  EXPECT_FALSE(shownHolder(std::string("Ana@Example.test"), "ana@example.test"));
  EXPECT_FALSE(shownHolder(std::string(), "ana@example.test"));
  EXPECT_FALSE(shownHolder(std::nullopt, "ana@example.test"));

  const RegistrationDraft kept{"Ana@Example.test", OrgKind::business, "Acme", true};
  // The comparison covers the whole record, so the answers and the original capitals of the e-mail
  // must both survive.
  EXPECT_EQ(draftFor(kept, "ana@example.test"), kept);
  EXPECT_EQ(draftFor(kept, "bo@example.test"), (RegistrationDraft{"bo@example.test", std::nullopt, "", false}));
  // With nothing kept and no e-mail known, a blank draft still comes back, so callers need not
  // handle a missing one.
  EXPECT_EQ(draftFor(std::nullopt, ""), (RegistrationDraft{"", std::nullopt, "", false}));
}

TEST(AccountRules, DrivesAlreadyDeliveredAreNotOfferedAgain) {
  // One entry per device: d1 is recorded for mac-b, d2 for mac-c only. Asking for mac-b must
  // therefore still offer d2, which a check on the drive id alone would leave out.
  const std::set<std::string> granted = {grantedEntry("d1", "mac-b"), grantedEntry("d2", "mac-c")};
  EXPECT_EQ(grantedEntry("d1", "mac-b"), "d1:mac-b");
  EXPECT_EQ(drivesToOffer({"d1", "d2", "d3"}, "mac-b", granted), (std::vector<std::string>{"d2", "d3"}));
  EXPECT_TRUE(drivesToOffer({"d1"}, "mac-b", granted).empty());
}

TEST(AccountRules, TheGrantTally) {
  // d2 is present with an empty name and d9 is absent, the two ways a staying drive ends up as "A
  // drive".
  const std::map<std::string, std::string> names = {{"d1", "Clips"}, {"d2", ""}, {"d3", "Stills"}};
  struct Case {
    std::vector<std::string> offered;
    std::vector<DriveGrants::GrantFailure> failures;
    AccountGrant grant;
    std::vector<std::string> recorded;
    size_t realFailures;
  };
  // The grant's values are shared, failed, the names that stay, and a flag tallyGrant leaves
  // alone. In the first row 3 offered less 1 failure gives 2 shared, and d2 is missing from the
  // recorded list so it can be offered again.
  const Case cases[] = {
      // Three offered, one fails for another reason.
      {{"d1", "d2", "d3"}, {{"d2", "the daemon sealed nothing"}}, {2, 1, {}, false}, {"d1", "d3"}, 1},
      // A drive that stays counts out of shared, into stays by name ("A drive" unnamed or unknown), and is recorded.
      {{"d1", "d2", "d9"},
       {{"d1", "layout_1_not_shareable"}, {"d2", "layout_1_not_shareable"}, {"d9", "layout_1_not_shareable"}},
       {0, 0, {"Clips", "A drive", "A drive"}, false},
       {"d1", "d2", "d9"},
       0},
      // A drive this daemon does not serve: shared drops, failed does not rise, offered again.
      {{"d1", "d3"}, {{"d3", "E101: this daemon does not serve drive d3"}}, {1, 0, {}, false}, {"d1"}, 0},
      {{"d1"}, {}, {1, 0, {}, false}, {"d1"}, 0},
  };
  for (const Case& c : cases) {
    const GrantTally t = tallyGrant(c.offered, c.failures, names);
    EXPECT_EQ(t.grant, c.grant);
    EXPECT_EQ(t.recorded, c.recorded);
    // Compares the number of real failures and not their text, next to the failed count already
    // checked inside the grant.
    EXPECT_EQ(t.realFailures.size(), c.realFailures);
  }
}

TEST(AccountRules, TheRestartOffer) {
  // Two names show that the joined list goes into both the title and the lead; the footer takes no
  // names.
  EXPECT_EQ(restartOffer({"Clips", "Stills"}),
            (RestartOffer{"Show Clips, Stills now", "To show Clips, Stills on this device,",
                          "If you'd rather wait, it shows up after the next Reconnect or when this device restarts."}));
}

}  // namespace
}  // namespace pelk::app::account
