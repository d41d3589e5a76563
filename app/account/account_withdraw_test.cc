// Taking a waiting device off the waiting list through the account model at the gateway stand-in:
// Cancel owes a withdraw, kept in the vault and tried at once, then by the passes on the test's
// clock after 20, 40, 80, 160, 320 and then 600 s, across a restart of the model; how its answers
// settle it; and Use a different account, which switches only once the device is off the list.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/account/account_model.h"
#include "app/account/testing/model_rig.h"
#include "app/account/testing/waiting_at_standin.h"
#include "app/account/withdraw.h"
#include "platform/desktop/testing/log_capture.h"

namespace pelk::app::account {
namespace {

using standin::Fault;
using testing::kTeam;
using testing::ModelRig;
using testing::spinUntil;

using AccountWithdraw = testing::WaitingAtStandin;

// Written out again because the constant in account_withdraw.cc is local to that file; a change of
// wording has to be made in both.
constexpr std::string_view kNotTakenOff =
    "We couldn't take this device off the waiting list just now, so it's still waiting here. Nothing changed. Check "
    "this device's connection, then press Use a different account again.";

// Reads the vault rather than the model, so it shows just what a restarted model would find.
std::optional<PendingWithdraw> owed(ModelRig& rig) { return PendingWithdraw::load(rig.vault); }

// Runs once with a web session and once without, since the key appears in the kept record and in
// the request body only when the sign-in had one. Holding the request on its way out gives a
// moment to read the record before any answer can settle it.
TEST_F(AccountWithdraw, CancelKeepsTheWithdrawAndTriesItAtOnce) {
  for (const bool withWebSession : {true, false}) {
    SCOPED_TRACE(withWebSession ? "with a web session" : "without one");
    // The gateway outlives each round, so its request list is emptied to let the count of one
    // below stand for this round alone.
    gateway->forget_requests();
    ModelRig r;
    auto m = r.make(gateway->base());
    const std::string who = person(kTeam, std::nullopt, withWebSession ? std::optional<std::string>("ws") : std::nullopt);
    ASSERT_TRUE(r.signInAt(*m, *gateway, who));
    ASSERT_TRUE(m->state().waiting());
    const std::string device = m->state().waiting()->deviceID;
    // Must come before cancelSignIn, which sends at once.
    r.link.holdAt("/withdraw");
    m->cancelSignIn();
    ASSERT_TRUE(spinUntil([&] { return r.link.held(); })) << "tried at once";
    // The first star unwraps the outcome of the read, the second the value, which may be absent.
    const nlohmann::json kept = nlohmann::json::parse(**r.vault.read(kPendingWithdrawAccount));
    std::vector<std::string> keys;
    for (const auto& [key, value] : kept.items()) keys.push_back(key);
    std::vector<std::string> want = {"device", "identityID", "notBefore", "tries", "token"};
    if (withWebSession) want.push_back("webSession");
    // The JSON object lists its keys in sorted order, and "token" sorts before "tries", so the
    // wanted list has to be sorted as well.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(keys, want);
    EXPECT_EQ(kept["device"], device);
    // Still 0 with the first try under way: a try is counted when it has failed, not when it is
    // sent.
    EXPECT_EQ(kept["tries"], 0);
    r.link.release();
    // Once withdrawing() is false the answer has been dealt with, so the vault and the gateway can
    // be checked straight away.
    ASSERT_TRUE(spinUntil([&] { return !m->withdrawing(); }));
    EXPECT_FALSE(owed(r));
    EXPECT_FALSE(r.vault.read(kDeviceIDAccount)->has_value());
    EXPECT_FALSE(gateway->app_device(device));
    const auto sent = gateway->requests("devices/{id}/withdraw");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, withWebSession ? R"({"web_session":"ws"})" : "{}");
  }
  // One line from each of the two rounds.
  EXPECT_EQ(log.matching("this Mac is off the waiting list (try 1)").size(), 2u);
}

// Lets seven tries fail, with a restart before the fourth, and the eighth succeed, checking each
// time both the wait that was kept and the time that really passed on the test's clock.
TEST_F(AccountWithdraw, FailedTriesBackOffAndCarryOnAfterARestart) {
  waitAs(person(kTeam));
  // The -1 makes the fault answer every withdraw until clear_faults; the tests that pass 1 get a
  // single faulty answer.
  gateway->set_fault("devices/{id}/withdraw", {Fault::Kind::Status, -1, "", R"({"error":"busy"})", 500});
  model->cancelSignIn();
  ASSERT_TRUE(spinUntil([&] { return !model->withdrawing(); }));
  // The wait after each failure, as kept: 20 s after the first, then double, up to 600 s.
  auto waitKept = [&] { return owed(rig)->notBefore - referenceSeconds(rig.clock->now()); };
  // The try made by cancelSignIn itself was the first, which is why the loop starts at 2.
  EXPECT_EQ(owed(rig)->tries, 1);
  EXPECT_EQ(waitKept(), 20);
  model->runPasses();
  ASSERT_TRUE(spinUntil([&] { return model->tick() == 1; }));
  // Try n comes waitAfter(n - 1) seconds after the failure before it: try 3 after 40 s, or two
  // passes, and try 7 after 600 s, or thirty.
  for (int64_t tries = 2; tries <= 7; ++tries) {
    SCOPED_TRACE(tries);
    // Three failures are in the vault here, so the new model owes a wait of 80 s. Its first pass
    // comes too early to send anything, and four more passes bring try 4.
    if (tries == 4) {
      // A quit and a new start: the first pass of the new model sends what is due.
      model.reset();
      model = rig.make(gateway->base());
      model->runPasses();
      ASSERT_TRUE(spinUntil([&] { return model->tick() == 1; }));
    }
    const size_t sent = gateway->requests("devices/{id}/withdraw").size();
    double waited = 0;
    // Steps the clock one pass at a time until a new request shows up. The limit of 1200 s is
    // twice the longest wait, so a withdraw that is never sent fails the checks below instead of
    // looping for ever.
    while (gateway->requests("devices/{id}/withdraw").size() == sent && waited < 1200) {
      ASSERT_EQ(nextPass(20), 20) << "signed out, a pass every 20 s";
      waited += 20;
    }
    // The count and the next due time are written when the answer is in, so they can't be read as
    // soon as the request is seen.
    ASSERT_TRUE(spinUntil([&] { return !model->withdrawing(); }));
    EXPECT_EQ(owed(rig)->tries, tries);
    EXPECT_EQ(waitKept(), OwedWithdraw::waitAfter(tries));
    EXPECT_EQ(waited, OwedWithdraw::waitAfter(tries - 1)) << "sent by the first pass once it was due";
  }
  // The first try and the six in the loop.
  EXPECT_EQ(log.matching("PELK refused to take this Mac off the waiting list: HTTP 500; trying again later").size(), 7u);
  gateway->clear_faults();
  nextPass(20);
  // After try 7 the wait is 600 s, thirty passes; with the one above, up to thirty-one are
  // allowed.
  for (int i = 0; i < 30 && owed(rig); ++i) nextPass(20);
  EXPECT_FALSE(owed(rig));
  EXPECT_EQ(log.matching("this Mac is off the waiting list (try 8)").size(), 1u);
}

// Each answer to an owed withdraw, with the vault as the answer finds it.
TEST_F(AccountWithdraw, TheAnswersThatSettleAnOwedWithdraw) {
  enum class Arrange { undecided, otherDeviceIDMeanwhile, approvedFirst, tokenRanOut };
  // The device id is forgotten only when the device came off the list and the vault still holds
  // that same id. In each case the withdraw itself is no longer owed.
  const struct {
    Arrange arrange;
    bool deviceIDKept;
    std::string note;
    const char* line;
  } cases[] = {
      {Arrange::undecided, false, "", "this Mac is off the waiting list (try 1)"},
      {Arrange::otherDeviceIDMeanwhile, true, "", "this Mac is off the waiting list (try 1)"},
      {Arrange::approvedFirst, true, approvedBeforeWithdrawLine(""),
       "this device was approved before its withdraw arrived (try 1); it stays set up for that account, and its id is "
       "kept"},
      {Arrange::tokenRanOut, true, "",
       "the sign-in a waiting Mac's withdraw was sent with ran out; it stays listed until declined, or until that "
       "account signs in here and presses Use a different account"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.arrange));
    desktop::testing::LogCapture lines;
    ModelRig r;
    auto m = r.make(gateway->base());
    ASSERT_TRUE(r.signInAt(*m, *gateway, person(kTeam)));
    ASSERT_TRUE(m->state().waiting());
    const std::string device = m->state().waiting()->deviceID;
    // A fault still set from an earlier case would otherwise answer in this one.
    gateway->clear_faults();
    if (c.arrange == Arrange::undecided) {
      // A 200 with an empty object settles an owed withdraw as done, while Use a different account
      // treats the same answer as not taken off.
      gateway->set_fault("devices/{id}/withdraw", {Fault::Kind::Status, 1, "", "{}", 200});
    } else if (c.arrange == Arrange::approvedFirst) {
      gateway->approve_device(device, kTeam);
      // With no last account the model builds its note from an empty name, which is what the table
      // expects.
      m->setLastAccount(std::nullopt);
    } else if (c.arrange == Arrange::tokenRanOut) {
      // Unlike a 500, a run-out token is not tried again: the record goes, and the device id
      // stays.
      gateway->set_fault("devices/{id}/withdraw", {Fault::Kind::Status, 1, "", R"({"reason":"expired"})", 401});
    }
    r.link.holdAt("/withdraw");
    m->cancelSignIn();
    ASSERT_TRUE(spinUntil([&] { return r.link.held(); }));
    if (c.arrange == Arrange::otherDeviceIDMeanwhile) {
      // Written while the request is held, as if the device had been enrolled anew meanwhile. The
      // answer concerns the old id and must leave this one in place.
      ASSERT_TRUE(r.vault.write("dev-enrolled-since", kDeviceIDAccount).ok());
    }
    r.link.release();
    ASSERT_TRUE(spinUntil([&] { return !m->withdrawing(); }));
    EXPECT_FALSE(owed(r)) << "settled for good";
    EXPECT_EQ(r.vault.read(kDeviceIDAccount)->has_value(), c.deviceIDKept);
    EXPECT_EQ(m->note(), c.note);
    EXPECT_EQ(lines.matching(c.line).size(), 1u);
    // Of the four cases only this one is answered with a 4xx.
    if (c.arrange == Arrange::tokenRanOut) {
      EXPECT_FALSE(m->sentWithdraw()) << "a 4xx for this device clears it";
    } else {
      EXPECT_EQ(m->sentWithdraw(), device);
    }
  }
}

TEST_F(AccountWithdraw, UseADifferentAccountSwitchesOnceTheDeviceIsOffTheList) {
  waitAs(person(kTeam));
  model->useDifferentAccount();
  // Can be checked right after the press, as the marker is set before any answer arrives.
  EXPECT_EQ(model->withdrawingFrom(), std::make_pair(deviceID, model->generation()));
  // The first page was opened by the sign-in that led to waiting.
  ASSERT_TRUE(spinUntil([&] { return rig.pagesOpened().size() == 2; })) << "a new sign-in";
  EXPECT_TRUE(model->state().signingIn());
  EXPECT_FALSE(rig.pageItem(2, "login_hint")) << "with no hint";
  EXPECT_FALSE(model->withdrawingFrom());
  EXPECT_FALSE(gateway->app_device(deviceID));
  EXPECT_FALSE(rig.vault.read(kDeviceIDAccount)->has_value());
  EXPECT_FALSE(rig.vault.read(kPendingWithdrawAccount)->has_value()) << "nothing is owed on this road";
  EXPECT_EQ(log.matching("withdrew this waiting Mac; signing in with a different account").size(), 1u);
  model->cancelSignIn();
}

// In all four cases the person must end up where they were: the same device waiting, its id still
// in the vault, no new sign-in page, and a note with the reason.
TEST_F(AccountWithdraw, UseADifferentAccountStaysAndSaysWhy) {
  enum class Arrange { refused, undecided, cannotTell, approvedNow };
  const struct {
    Arrange arrange;
    std::string note;  // approved now: the approved-now sentence for the person's e-mail
  } cases[] = {
      {Arrange::refused, std::string(kNotTakenOff)},
      {Arrange::undecided, std::string(kNotTakenOff)},
      {Arrange::cannotTell,
       "We couldn't tell whether this device came off the waiting list, so it's still waiting here. Nothing on this "
       "device changed. Press Use a different account again in a moment."},
      {Arrange::approvedNow, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.arrange));
    ModelRig r;
    auto m = r.make(gateway->base());
    const std::string who = person(kTeam);
    ASSERT_TRUE(r.signInAt(*m, *gateway, who));
    ASSERT_TRUE(m->state().waiting());
    const std::string device = m->state().waiting()->deviceID;
    gateway->clear_faults();
    if (c.arrange == Arrange::refused) {
      gateway->set_fault("devices/{id}/withdraw", {Fault::Kind::Status, 1, "", "{}", 500});
    } else if (c.arrange == Arrange::undecided) {
      gateway->set_fault("devices/{id}/withdraw", {Fault::Kind::Status, 1, "", "{}", 200});
    } else if (c.arrange == Arrange::cannotTell) {
      // Two faults work together: the first makes the model ask for the device list, the second
      // makes that list unreadable, so it can't tell why the device was not withdrawn.
      gateway->set_fault("devices/{id}/withdraw", {Fault::Kind::Status, 1, "", R"({"withdrawn":false})", 200});
      gateway->set_fault("devices", {Fault::Kind::Status, 1, "", "{}", 500});
    } else {
      // No fault is needed: the gateway itself won't withdraw an approved device, and its list
      // then shows the approval.
      gateway->approve_device(device, kTeam);
    }
    m->useDifferentAccount();
    // The marker is cleared after the note is set, so the note is final once this holds.
    ASSERT_TRUE(spinUntil([&] { return !m->withdrawingFrom(); }));
    // The approved sentence needs the e-mail of the person made for this round, so it can't stand
    // in the table.
    EXPECT_EQ(m->note(), c.arrange == Arrange::approvedNow ? justApprovedLine(emailOf(who)) : c.note);
    ASSERT_TRUE(m->state().waiting());
    EXPECT_EQ(m->state().waiting()->deviceID, device);
    EXPECT_TRUE(r.vault.read(kDeviceIDAccount)->has_value());
    EXPECT_EQ(r.pagesOpened().size(), 1u) << "no new sign-in";
  }
}

// Follows the whole detour: a 401 opens page 2 with the person's e-mail as the hint, signing in
// there brings the same waiting device back, and the switch then goes on by itself to page 3.
TEST_F(AccountWithdraw, ARanOutSignInSignsInAgainAsThePersonAndThenSwitches) {
  const std::string who = person(kTeam);
  waitAs(who);
  gateway->set_fault("devices/{id}/withdraw", {Fault::Kind::Status, 1, "", R"({"reason":"expired"})", 401});
  model->useDifferentAccount();
  ASSERT_TRUE(spinUntil([&] { return rig.pagesOpened().size() == 2; }));
  EXPECT_EQ(rig.pageItem(2, "login_hint"), emailOf(who));
  EXPECT_EQ(log.matching("the sign-in this Mac waited with ran out; signing in as the same account again").size(), 1u);
  // Signs in on page 2 as the same person, which gives the model a token the gateway accepts.
  model->handleCallback(rig.callbackFor(*gateway, 2, who));
  // Back on the same row, the switch is finished: withdrawn, then a sign-in with no hint.
  ASSERT_TRUE(spinUntil([&] { return rig.pagesOpened().size() == 3; }));
  EXPECT_FALSE(rig.pageItem(3, "login_hint"));
  EXPECT_FALSE(gateway->app_device(deviceID));
  // The one answered 401 and the one sent after the new sign-in.
  EXPECT_EQ(gateway->requests("devices/{id}/withdraw").size(), 2u);
  model->cancelSignIn();
}

// The first press gets the 500 and the second a real answer, and both answers are held until both
// requests have arrived. The first then carries an old generation and has to be dropped without a
// note.
TEST_F(AccountWithdraw, OfTwoPressesOnlyTheLaterCounts) {
  waitAs(person(kTeam));
  gateway->set_fault("devices/{id}/withdraw", {Fault::Kind::Status, 1, "", "{}", 500});
  rig.link.holdAnswerAt("/withdraw");
  model->useDifferentAccount();
  // Makes sure the single fault is spent on the first press before the second one sends its
  // request.
  ASSERT_TRUE(spinUntil([&] { return gateway->requests("devices/{id}/withdraw").size() == 1; }));
  model->useDifferentAccount();
  ASSERT_TRUE(spinUntil([&] { return gateway->requests("devices/{id}/withdraw").size() == 2; }));
  rig.link.release();
  ASSERT_TRUE(spinUntil([&] { return model->state().signingIn(); }));
  EXPECT_EQ(model->note(), "") << "the first press's refusal said nothing";
  EXPECT_FALSE(model->withdrawingFrom());
  model->cancelSignIn();
}

}  // namespace
}  // namespace pelk::app::account
