// Waiting for approval through the account model at the gateway stand-in, its passes on the test's
// clock: the standing every 3 s, the minute pace of a wait nobody can end, the full check every
// 20 s after seven unanswered reads, on a missing route or a paused wait, and the standings that
// end the wait (approved, declined everywhere, in no organisation); answers the panel moved past
// are dropped, and a device that came off the list through Cancel says so.
#include <gtest/gtest.h>

#include "app/account/account_model.h"
#include "app/account/testing/model_rig.h"
#include "app/account/testing/waiting_at_standin.h"
#include "app/account/withdraw.h"
#include "platform/desktop/testing/log_capture.h"

namespace pelk::app::account {
namespace {

using standin::Fault;
using testing::kAlone;
using testing::kTeam;
using testing::ModelRig;
using testing::spinUntil;

using AccountWaiting = testing::WaitingAtStandin;

TEST_F(AccountWaiting, TheStandingIsAskedEveryThreeSecondsAndAWaitNobodyCanEndEveryMinute) {
  waitAs(person(kTeam));
  EXPECT_EQ(firstPass(), 3);
  EXPECT_EQ(nextPass(3), 3);
  EXPECT_EQ(standingReads(), 2u);
  EXPECT_EQ(fullChecks(), 0u);
  EXPECT_TRUE(model->state().waiting());
  model->stopPasses();

  ModelRig lone;
  auto alone = lone.make(gateway->base());
  ASSERT_TRUE(lone.signInAt(*alone, *gateway, person(kAlone)));
  ASSERT_TRUE(spinUntil([&] { return alone->standing().has_value(); }));
  ASSERT_TRUE(alone->waitingCopy());
  EXPECT_TRUE(alone->waitingCopy()->deadEnd);
  EXPECT_EQ(alone->passInterval(), 60);
}

TEST_F(AccountWaiting, SixSilentReadsKeepThePaceAndTheSeventhFallsBackToTheFullCheck) {
  waitAs(person(kTeam));
  gateway->set_fault("devices/{id}/standing", {Fault::Kind::Status, 8, "", R"({"error":"busy"})", 500});
  double pause = firstPass();
  for (int read = 2; read <= 6; ++read) {
    EXPECT_EQ(pause, 3) << read - 1;
    pause = nextPass(pause);
  }
  EXPECT_EQ(pause, 3);
  EXPECT_EQ(log.matching("PELK did not say where this device stands (HTTP 500); still waiting, asking again").size(), 6u);
  EXPECT_EQ(model->checking(), "PELK isn't answering just now. This device keeps checking.");
  EXPECT_EQ(fullChecks(), 0u);

  EXPECT_EQ(nextPass(3), 20) << "the seventh";
  EXPECT_EQ(log.matching("could not read where this device stands 7 times in a row (last: HTTP 500): checking the old "
                         "way, the full sign-in check every 20 s, until it answers")
                .size(),
            1u);
  EXPECT_EQ(fullChecks(), 1u);
  EXPECT_EQ(nextPass(20), 20) << "the eighth";
  EXPECT_EQ(fullChecks(), 2u);
  EXPECT_EQ(log.matching("times in a row").size(), 1u) << "nothing more is said of the eighth";
  EXPECT_EQ(log.matching("did not say where").size(), 6u);

  EXPECT_EQ(nextPass(20), 3) << "an answer again";
  EXPECT_EQ(log.matching("PELK says where this device stands again, after 8 reads it did not; back to the 3 s pace").size(),
            1u);
  EXPECT_EQ(model->unanswered(), 0);
  EXPECT_FALSE(model->checking());
  EXPECT_EQ(standingReads(), 9u);
  EXPECT_TRUE(model->state().waiting());
}

TEST_F(AccountWaiting, AMissingStandingRouteFallsBackToTheFullCheckAndSaysSoOnce) {
  waitAs(person(kTeam));
  gateway->set_fault("devices/{id}/standing", {Fault::Kind::Status, 2, "", "{}", 404});
  EXPECT_EQ(firstPass(), 20);
  EXPECT_EQ(nextPass(20), 20);
  EXPECT_EQ(fullChecks(), 2u);
  EXPECT_EQ(log.matching("standing answered 404: an older gateway, or a row PELK no longer lists; the full check tells "
                         "which")
                .size(),
            1u);
  EXPECT_EQ(log.matching("standing route missing for " + deviceID +
                         ": PELK still lists this device, so the gateway is older than the route; waiting the old way")
                .size(),
            1u);
  EXPECT_FALSE(model->standing());
  // With the route missing the waiting screen names the person's other devices, read once.
  ASSERT_TRUE(spinUntil([&] { return model->otherMacs().has_value(); }));
  EXPECT_EQ(model->otherMacs(), std::vector<std::string>());
  EXPECT_EQ(nextPass(20), 3) << "the route answers again";
  EXPECT_FALSE(model->standingRouteMissing());
  EXPECT_TRUE(model->standing());
  EXPECT_EQ(fullChecks(), 2u);
}

TEST_F(AccountWaiting, ARanOutSignInPausesTheWaitOnItsRow) {
  waitAs(person(kTeam));
  gateway->set_fault("devices/{id}/standing", {Fault::Kind::Status, 1, "", R"({"reason":"expired"})", 401});
  EXPECT_EQ(firstPass(), 20);
  EXPECT_EQ(model->hold(), AccountHold{AccountHold::SignInRanOut{}});
  EXPECT_TRUE(model->state().waiting());
  EXPECT_EQ(model->state().waiting()->deviceID, deviceID);
  EXPECT_EQ(model->note(), "");
  EXPECT_FALSE(model->holdingOffIdle());
  EXPECT_EQ(nextPass(20), 20);
  EXPECT_EQ(standingReads(), 1u) << "no reads while paused";
  EXPECT_EQ(log.matching("the sign-in this device waits with ran out; the wait pauses on the same row").size(), 1u);
}

TEST_F(AccountWaiting, TheStandingEndsTheWait) {
  // Approved in one organisation among others: the full check signs in.
  {
    const std::string who = person(kTeam);
    gateway->add_member(kAlone, who, "member");
    waitAs(who);
    gateway->approve_device(deviceID, kTeam);
    firstPass();
    ASSERT_TRUE(model->state().session()) << model->state().name() << " " << model->note();
    EXPECT_EQ(model->note(), "You're in. This device is approved for Team, and your drives are on their way.");
    EXPECT_EQ(log.matching("this device is approved; signing in").size(), 1u);
    EXPECT_EQ(rig.results.back().first, "This device is approved");
  }
  // Declined in its one organisation: the wait ends with the organisation named, and the device
  // is freed with the sign-in it waited with.
  {
    ModelRig other;
    auto m = other.make(gateway->base());
    ASSERT_TRUE(other.signInAt(*m, *gateway, person(kTeam)));
    ASSERT_TRUE(m->state().waiting());
    ASSERT_TRUE(spinUntil([&] { return m->standing().has_value(); }));
    const std::string declined = m->state().waiting()->deviceID;
    gateway->decline_device(declined, kTeam);
    m->checkNow();
    ASSERT_TRUE(spinUntil([&] { return m->state().signedOut(); }));
    EXPECT_EQ(m->note(),
              "An owner or admin of Team declined this device, so it isn't signed in. Your files weren't touched. Ask "
              "them if that wasn't meant, or sign in with a different account.");
    EXPECT_EQ(log.matching("freeing this device: it was declined, or is in no organization").size(), 1u);
    ASSERT_TRUE(spinUntil([&] { return !m->withdrawing(); }));
    EXPECT_FALSE(gateway->app_device(declined)) << "withdrawn";
    EXPECT_FALSE(other.vault.read(kPendingWithdrawAccount)->has_value());
    EXPECT_FALSE(other.vault.read(kDeviceIDAccount)->has_value());
  }
  // A standing with no organisation at all, for a person the gateway knows no e-mail of.
  {
    ModelRig other;
    auto m = other.make(gateway->base());
    ASSERT_TRUE(other.signInAt(*m, *gateway, person(kTeam, std::string())));
    ASSERT_TRUE(m->state().waiting());
    ASSERT_TRUE(spinUntil([&] { return m->standing().has_value(); }));
    gateway->set_fault("devices/{id}/standing", {Fault::Kind::Status, 1, "", R"({"orgs":[]})", 200});
    m->checkNow();
    ASSERT_TRUE(spinUntil([&] { return m->state().signedOut(); }));
    EXPECT_EQ(m->note(),
              "You're not in a PELK organization right now, so this device can't sign in. Ask the owner of your "
              "organization to invite your email again, then sign in. Nothing on this device changed.");
  }
}

TEST_F(AccountWaiting, AStandingThePanelMovedPastIsDropped) {
  waitAs(person(kTeam));
  rig.link.holdAnswerAt("/standing");
  model->checkNow();
  ASSERT_TRUE(spinUntil([&] { return rig.link.held(); }));
  model->cancelSignIn();
  rig.link.release();
  ASSERT_TRUE(spinUntil([&] { return !log.matching("dropped a standing the panel had moved past").empty(); }));
  EXPECT_TRUE(model->state().signedOut());
  EXPECT_FALSE(model->checking());
}

// Cancel sent the withdraw and its answer went missing; signed in again on the same row, the
// device is found gone, and the person is told why.
TEST_F(AccountWaiting, ADeviceThatCameOffTheListThroughCancelSaysSo) {
  const std::string who = person(kTeam);
  waitAs(who);
  gateway->set_fault("devices/{id}/withdraw", {Fault::Kind::Status, 1, "", "{}", 502});
  model->cancelSignIn();
  ASSERT_TRUE(spinUntil([&] { return gateway->requests("devices/{id}/withdraw").size() == 1 && !model->withdrawing(); }));
  EXPECT_EQ(model->sentWithdraw(), deviceID);
  ASSERT_TRUE(rig.signInAt(*model, *gateway, who));
  ASSERT_TRUE(model->state().waiting());
  EXPECT_EQ(model->state().waiting()->deviceID, deviceID);
  EXPECT_FALSE(rig.vault.read(kPendingWithdrawAccount)->has_value()) << "dropped: it waits on that row again";
  EXPECT_EQ(log.matching("waiting again on the row an earlier Cancel was withdrawing; that withdraw is dropped").size(), 1u);
  ASSERT_TRUE(spinUntil([&] { return model->standing().has_value(); })) << "the sign-in's own read";

  gateway->set_fault("devices/{id}/standing", {Fault::Kind::Status, 1, "", "{}", 404});
  gateway->set_fault("devices", {Fault::Kind::Status, 1, "", R"({"devices":[]})", 200});
  model->checkNow();
  ASSERT_TRUE(spinUntil([&] { return model->state().signedOut(); }));
  EXPECT_EQ(model->note(),
            "This device came off the waiting list when you pressed Cancel, so the code it showed no longer works. Your "
            "files weren't touched. Sign in again to get a new code.");
  EXPECT_FALSE(rig.vault.read(kDeviceIDAccount)->has_value());
}

}  // namespace
}  // namespace pelk::app::account
