// The browser sign-in through the account model at the gateway stand-in: the browser is played by
// the test (the stand-in mints the code for the attempt's challenge and state), and the model lands
// signed in, waiting with its code, or registering; late, repeated and foreign callbacks are
// refused; the 600 s deadline runs on the test's clock; answers of superseded work are dropped.
#include <gtest/gtest.h>

#include "app/account/account_model.h"
#include "app/account/approval_code.h"
#include "app/account/recipient_id.h"
#include "app/account/testing/at_standin.h"
#include "app/account/testing/model_rig.h"
#include "app/account/withdraw.h"
#include "platform/desktop/testing/log_capture.h"

namespace pelk::app::account {
namespace {

using testing::ModelRig;
using testing::spinUntil;

// Ana and Cy are made members of this organisation and Bo is not, and that difference decides
// whether a sign-in can lead to waiting or a session, or to registering.
constexpr const char* kOrg = "org-acme";

// Each case signs in with devices of its own.
class AccountSignIn : public testing::AtStandin<AccountSignIn> {
 public:
  static constexpr const char* kFolder = "account-sign-in";
  // Only Ana is given a web session, "ws_ana", which the approved case expects to find again in
  // the session the model opens.
  static void populate() {
    gateway->add_person({"id_ana", "ana@example.test", std::string("Ana"), {}, {}, {}, std::string("ws_ana")});
    gateway->add_person({"id_bo", "bo@example.test", std::string("Bo"), {}, true, {}, {}});
    gateway->add_person({"id_cy", "cy@example.test", std::string("Cy"), {}, {}, {}, {}});
    gateway->add_org(kOrg, "Acme");
    gateway->add_member(kOrg, "id_ana", "member");
    gateway->add_member(kOrg, "id_cy", "member");
  }

 protected:
  void setUpCase() override {
    model = rig.make(gateway->base());
  }

  // The order of these members matters: they are destroyed in reverse, so the model goes first,
  // while the rig that made it and the log capture still exist.
  desktop::testing::LogCapture log;
  ModelRig rig;
  std::unique_ptr<AccountModel> model;
};

TEST_F(AccountSignIn, TheSignInPageCarriesTheAttemptAndTheGatewaysReturn) {
  model->signIn(std::optional<std::string>("ana@example.test"));
  EXPECT_TRUE(model->state().signingIn());
  EXPECT_TRUE(rig.begun.size() == 1);
  // Asserted rather than expected, because the state is dereferenced further down.
  ASSERT_TRUE(rig.pageItem(1, "state"));
  EXPECT_EQ(rig.pageItem(1, "client_id"), "standin-client");
  EXPECT_EQ(rig.pageItem(1, "redirect_uri"), gateway->base() + "/auth/return");
  EXPECT_EQ(rig.pageItem(1, "code_challenge_method"), "S256");
  EXPECT_EQ(rig.pageItem(1, "login_hint"), "ana@example.test");
  EXPECT_EQ(rig.pageItem(1, "state")->size(), 22u);
  // The state in the page must be the one the gate keeps as pending, since a callback is accepted
  // or refused by comparing the two.
  EXPECT_EQ(model->gate().pending->first.state, *rig.pageItem(1, "state"));
  // The deadline's pause may be registered after signIn returns, so wait for one before reading
  // the list.
  ASSERT_TRUE(spinUntil([&] { return !rig.clock->pausing().empty(); }));
  EXPECT_EQ(rig.clock->pausing(), (std::vector<double>{600}));
}

TEST_F(AccountSignIn, ANewDeviceLandsWaitingWithItsCode) {
  ASSERT_TRUE(rig.signInAt(*model, *gateway, "id_ana"));
  const auto* waiting = model->state().waiting();
  ASSERT_TRUE(waiting) << model->state().name() << " " << model->note();
  ASSERT_TRUE(waiting->code);
  auto listed = gateway->app_device(waiting->deviceID);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->name, "Test Computer");
  // The code is worked out again from two sources, the key in this device's rig and the nonce the
  // gateway lists for the device. Equality shows that an approver reading the gateway's listing
  // arrives at the code on the waiting screen.
  EXPECT_EQ(*waiting->code, approvalCode(recipientID(*rig.keys.sealingPublicKey()), *approvalNonce(listed->approval_nonce)));
  // The first dereference opens the read's result, the second the optional record inside it.
  EXPECT_EQ(**rig.vault.read(kDeviceIDAccount), waiting->deviceID);
  EXPECT_EQ(model->lastAccount(), "ana@example.test");
  EXPECT_EQ(model->note(), "");
  EXPECT_EQ(model->codeText().toStdString(), *waiting->code);
  EXPECT_TRUE(model->identity()) << "the identity is held while waiting";
  EXPECT_EQ(rig.begun.size(), 1u) << "held off idle from signing in through waiting";
}

// Takes two sign-ins: the first enrols the device and leaves it waiting, then the gateway approves
// that device ID. The second can open a session only if it comes in as the same device, so
// cancelling must not lose the device's identity.
TEST_F(AccountSignIn, AnApprovedDeviceLandsSignedInAndTheSessionIsKept) {
  ASSERT_TRUE(rig.signInAt(*model, *gateway, "id_ana"));
  ASSERT_TRUE(model->state().waiting());
  gateway->approve_device(model->state().waiting()->deviceID, kOrg);
  model->cancelSignIn();
  ASSERT_TRUE(rig.signInAt(*model, *gateway, "id_ana"));
  const SignedIn* s = model->state().session();
  ASSERT_TRUE(s) << model->state().name() << " " << model->note();
  EXPECT_EQ(s->orgID, kOrg);
  EXPECT_EQ(s->webSession, "ws_ana");
  // Loaded from the vault rather than taken from the model, so this checks what a later start
  // would find.
  auto kept = SignedIn::load(rig.vault);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->token, s->token);
  EXPECT_EQ(kept->sessionID, s->sessionID);
  EXPECT_EQ(model->note(), "") << "a first sign-in shows no note";
  EXPECT_FALSE(model->identity());
  EXPECT_FALSE(model->holdingOffIdle());
  EXPECT_EQ(log.matching("signed in to <private> as member").size(), 1u);
}

TEST_F(AccountSignIn, APersonInNoOrganisationRegistersWithAFreshDraft) {
  // Leaves a draft behind under another address. Bo's sign-in must replace it in both the model
  // and the vault, or the name "Other" and the true flag would carry over to a different person.
  ASSERT_TRUE(rig.vault.write(RegistrationDraft{"someone@else.test", OrgKind::business, "Other", true}.json(),
                              kRegistrationAccount).ok());
  ASSERT_TRUE(rig.signInAt(*model, *gateway, "id_bo"));
  ASSERT_TRUE(model->state().registering()) << model->state().name() << " " << model->note();
  EXPECT_EQ(model->draft(), (RegistrationDraft{"bo@example.test", std::nullopt, "", false}));
  EXPECT_EQ(**rig.vault.read(kRegistrationAccount), model->draft()->json());
  EXPECT_EQ(model->suggestedName(), "Bo");
  EXPECT_EQ(log.matching("in no organization and allowed to found one: asking who this is for").size(), 1u);
}

TEST_F(AccountSignIn, LateRepeatedAndForeignCallbacksAreRefused) {
  // Two attempts: the first one's callback names a state that is not this device's sign-in.
  model->signIn(std::optional<std::string>());
  // Each callback is built from its own numbered page, so both are genuine answers and differ in
  // the attempt they belong to.
  const std::string first = rig.callbackFor(*gateway, 1, "id_ana");
  model->signIn(std::optional<std::string>());
  const std::string second = rig.callbackFor(*gateway, 2, "id_ana");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  // The second attempt has replaced the first as the pending one. Refusing the older callback must
  // leave that attempt running, which the next callback relies on.
  model->handleCallback(first);
  EXPECT_EQ(log.matching("refused a sign-in callback: its state is not this device's sign-in").size(), 1u);
  EXPECT_TRUE(model->state().signingIn());
  model->handleCallback(second);
  ASSERT_TRUE(spinUntil([&] { return !model->state().signingIn(); }));
  ASSERT_TRUE(model->state().waiting());
  // The same callback again finds no attempt pending.
  model->handleCallback(second);
  // Still one line although two callbacks were refused: the first was turned away for its state,
  // under a different message.
  EXPECT_EQ(log.matching("refused a sign-in callback: no sign-in is waiting (cancelled, timed out, or already answered)")
                .size(),
            1u);
  EXPECT_TRUE(model->state().waiting());
  EXPECT_EQ(model->note(), "");
  // Shares the scheme but not the callback's path, so it is logged as ignored and not as a refused
  // sign-in.
  model->handleCallback("pelkdrive://finder/question?x=1");
  EXPECT_EQ(log.matching("ignored a pelkdrive:// URL that is not the sign-in callback").size(), 1u);
}

TEST_F(AccountSignIn, ACallbackAfterCancelSaysItWasFromAnEarlierTry) {
  model->signIn(std::optional<std::string>());
  // Built before the cancel, so the callback is a real one and only the cancel makes it late.
  const std::string url = rig.callbackFor(*gateway, 1, "id_ana");
  model->cancelSignIn();
  EXPECT_TRUE(model->state().signedOut());
  EXPECT_TRUE(log.matching("sign-in cancelled from the panel; a late callback will be refused").size() == 1);
  model->handleCallback(url);
  // The repeated callback met while waiting leaves the note empty; this one reaches a signed-out
  // panel, where the person needs to be told why nothing happened.
  EXPECT_EQ(model->note(),
            "That sign-in page was from an earlier try, so PELK DRIVE didn't use it. Press Sign in to start again.");
  // The refusal comes before any exchange, so the code in the URL is never sent to the gateway.
  EXPECT_TRUE(gateway->requests("auth/exchange").empty());
}

TEST_F(AccountSignIn, TheBrowserHas600SecondsOnTheClockThatCountsThroughSleep) {
  model->signIn(std::optional<std::string>());
  const std::string url = rig.callbackFor(*gateway, 1, "id_ana");
  // The pause must be registered before the clock moves; otherwise the 599 s could pass uncounted
  // and the deadline would fall later than the test expects.
  ASSERT_TRUE(spinUntil([&] { return !rig.clock->pausing().empty(); }));
  // Tests both sides of the limit: at 599 s the attempt still stands, and one more second makes
  // 600 and ends it.
  rig.clock->advance(599);
  EXPECT_TRUE(model->state().signingIn());
  rig.clock->advance(1);
  EXPECT_EQ(log.matching("sign-in timed out after 600s waiting for the browser").size(), 1u);
  EXPECT_TRUE(model->state().signedOut());
  EXPECT_EQ(model->note(),
            "Sign-in was not finished in the browser within 10 minutes, so this device stopped waiting. Nothing changed. "
            "Sign in again.");
  EXPECT_EQ(rig.results.size(), 1u) << "a sign-in the person watched ends with a notice";
  // The late callback is logged as refused but must not replace the note, which already tells the
  // person what happened.
  model->handleCallback(url);
  EXPECT_EQ(log.matching("no sign-in is waiting").size(), 1u);
  EXPECT_NE(model->note().find("within 10 minutes"), std::string::npos) << "the time-out's sentence stays";
}

TEST_F(AccountSignIn, ACallbackAtTheDeadlineWhileStillPendingIsRefused) {
  model->signIn(std::optional<std::string>());
  const std::string url = rig.callbackFor(*gateway, 1, "id_ana");
  // Moves the time to exactly 600 s while the attempt is still pending, so handleCallback has to
  // check the deadline itself. The limit is inclusive: 600 s is already too late. Had the time-out
  // run first, the log would say that no sign-in is waiting.
  rig.clock->setWall(rig.clock->now() + std::chrono::seconds(600));
  model->handleCallback(url);
  EXPECT_EQ(log.matching("refused a sign-in callback: the sign-in it answers had timed out").size(), 1u);
  EXPECT_FALSE(model->gate().pending);
}

TEST_F(AccountSignIn, WithoutAServerSignInSaysSoAndSendsNothing) {
  // A second model, made without a gateway address; the one from setUpCase is left idle.
  auto bare = rig.make(std::nullopt);
  bare->signIn(std::optional<std::string>());
  EXPECT_EQ(bare->note(),
            "This build of PELK DRIVE has no server set, so it cannot sign in. Set PELK_GATEWAY_URL to your server's "
            "address and install it again; the install writes it into Resources/gateway-url.");
  EXPECT_TRUE(bare->state().signedOut());
  EXPECT_EQ(log.matching("no gateway-url in the bundle; sign-in is impossible on this build").size(), 1u);
  EXPECT_EQ(rig.link.attempts(), 0);
  EXPECT_TRUE(rig.pagesOpened().empty());
}

TEST_F(AccountSignIn, ABrowserThatWillNotOpenStopsTheSignIn) {
  rig.browserOpens = false;
  model->signIn(std::optional<std::string>());
  // The browser's failure is reported after signIn has returned, so the test waits for the state
  // to fall back.
  ASSERT_TRUE(spinUntil([&] { return model->state().signedOut(); }));
  EXPECT_EQ(model->note(), "PELK is not answering right now (the browser would not open). Try again in a moment.");
}

// Answers that reach the apply step after the person moved on: each kind, each way of moving on.
TEST_F(AccountSignIn, AnswersOfSupersededSignInsAreDropped) {
  struct Case {
    std::string person;
    std::string heldAt;  // the flow's last request, whose answer is on its way as the person moves on
    std::string what;
    int movesOn;  // 0 Cancel, 1 a new Sign in, 2 a sign-out
  };
  // Each person yields a different answer: Cy's device is approved beforehand, so a session; Ana's
  // is new, so still waiting; Bo is in no organisation, so registering. The third field is the
  // wording the drop is logged with. It differs in each row, so a line logged in an earlier round
  // cannot satisfy a later one.
  const Case cases[] = {
      {"id_cy", "/v1/me", "a sign-in", 0},
      {"id_ana", "/sessions", "still waiting", 1},
      {"id_bo", "/v1/me", "who this is for", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A rig for each round, so that no device ID, session or draft from the round before is in the
    // vault.
    ModelRig fresh;
    auto m = fresh.make(gateway->base());
    if (c.person == "id_cy") {
      // Enrolled and approved before: this sign-in opens.
      const std::string id = fresh.enrolDevice(*gateway, "id_cy", "Cy's", kOrg);
      ASSERT_FALSE(id.empty());
      // With this ID in the vault the sign-in comes in as the approved device instead of enrolling
      // a new one.
      ASSERT_TRUE(fresh.vault.write(id, kDeviceIDAccount).ok());
    }
    fresh.link.holdAnswerAt(c.heldAt);
    m->signIn(std::optional<std::string>());
    m->handleCallback(fresh.callbackFor(*gateway, 1, c.person));
    // Move on only once the answer is held. Any earlier and the request might never be made,
    // leaving no late answer to drop.
    ASSERT_TRUE(spinUntil([&] { return fresh.link.held(); }));
    if (c.movesOn == 0) m->cancelSignIn();
    if (c.movesOn == 1) m->signIn(std::optional<std::string>());
    if (c.movesOn == 2) m->signOutHere("");
    // Taken after moving on and before the release: signing in for the round that starts again,
    // signed out for the other two. The late answer must change neither.
    const AccountState before = m->state();
    fresh.link.release();
    ASSERT_TRUE(spinUntil([&] {
      return !log.matching("dropped " + c.what + " from an approval check the panel had moved past").empty();
    }));
    EXPECT_EQ(m->state(), before);
    // Dropping the answer must also keep it out of the vault, or a session or draft the person had
    // left behind would come back later.
    EXPECT_FALSE(fresh.vault.read(kSignedInAccount)->has_value());
    EXPECT_FALSE(fresh.vault.read(kRegistrationAccount)->has_value());
  }
}

}  // namespace
}  // namespace pelk::app::account
