// The account model on the GUI thread of a test program: its start values, its reaction to state
// changes and the hooks it calls, the idle hold, and its gateway sender against the gateway
// stand-in: the framing of requests, the session refusals and the offline note.
#include "app/account/account_model.h"

#include <gtest/gtest.h>

#include "app/account/testing/at_standin.h"
#include "app/account/testing/model_rig.h"
#include "app/account/testing/session_for.h"
#include "platform/desktop/testing/log_capture.h"

namespace pelk::app::account {
namespace {

using testing::ModelRig;
using testing::sessionFor;
using testing::spinUntil;

// Calls with the same code build equal states, and a different code builds an unequal one. The
// hook tests depend on this to tell a repeated state from a changed one.
AccountState waiting(std::optional<std::string> code = std::string("ABCDEF")) {
  return AccountState{AccountState::Waiting{"dev-1", {{"org-acme", "Acme", "member"}}, std::move(code)}};
}

// Each block has its own rig, fills its vault first and only then makes the model, because the
// note, the last account and the refused-email line are expected to be there as soon as the model
// exists.
TEST(AccountModelStart, StartsSignedOutWithWhatTheVaultKept) {
  {
    ModelRig rig;
    auto model = rig.make(std::nullopt);
    EXPECT_TRUE(model->state().signedOut());
    EXPECT_EQ(model->note(), "");
    EXPECT_FALSE(model->lastAccount());
    EXPECT_FALSE(model->notInvitedLine());
    EXPECT_EQ(model->generation(), 0u);
    EXPECT_FALSE(model->holdingOffIdle());
  }
  {
    // A kept draft without a stored session asks to finish; the refused-email notice was kept empty.
    ModelRig rig;
    ASSERT_TRUE(rig.vault.write(RegistrationDraft{"ana@example.test", OrgKind::business, "Acme", true}.json(),
                                kRegistrationAccount).ok());
    ASSERT_TRUE(rig.vault.write("ana@example.test", "account").ok());
    ASSERT_TRUE(rig.vault.write("", "not-invited").ok());
    auto model = rig.make(std::nullopt);
    EXPECT_EQ(model->note(), "Finish setting up PELK DRIVE as ana@example.test. Sign in to carry on.");
    EXPECT_EQ(model->lastAccount(), "ana@example.test");
    EXPECT_EQ(model->notInvitedLine(),
              "That email isn't on the list yet. Use the email your invite was sent to, or ask for access and we'll be "
              "in touch.");
    // The kept draft and account change only what is shown beside the state; they never stand in
    // for a session.
    EXPECT_TRUE(model->state().signedOut()) << "the state always starts signed out";
  }
  {
    // With a stored session the draft says nothing; a refused read leaves the last account empty.
    ModelRig rig;
    ASSERT_TRUE(rig.vault.write(RegistrationDraft{"ana@example.test", std::nullopt, "", false}.json(),
                                kRegistrationAccount).ok());
    // This saved session is what silences the note: the block above also keeps a draft, but
    // without a session, and there the note asks to finish.
    ASSERT_TRUE(sessionFor("https://gw.test", "tok").save(rig.vault).ok());
    auto model = rig.make(std::nullopt);
    EXPECT_EQ(model->note(), "");
  }
  {
    ModelRig rig;
    ASSERT_TRUE(rig.vault.write("ana@example.test", "account").ok());
    // Set after the write, which has to succeed, and before make, so that the refusal meets the
    // model's own reads. The address is in the vault, yet the model reports no last account
    // instead of failing.
    rig.keychain->copy_status = desktop::kKeychainInteractionNotAllowed;
    auto model = rig.make(std::nullopt);
    EXPECT_FALSE(model->lastAccount());
    EXPECT_FALSE(model->notInvited());
  }
}

TEST(AccountModelState, AChangedStateCallsBothHooksInOrderAndAnEqualOneNeither) {
  ModelRig rig;
  auto model = rig.make(std::nullopt);
  // The model already starts signed out, so this is an equal state and neither hook runs.
  model->setState(AccountState{AccountState::SignedOut{}});
  EXPECT_EQ(rig.refreshDevices, 0);
  EXPECT_EQ(rig.sessionEndedChanges, 0);
  model->setState(waiting());
  // Both hooks append to the one list, so each real change adds two entries: the size goes 2,
  // stays 2 for the equal state, then 4 for the new code.
  EXPECT_EQ(rig.hookOrder, (std::vector<std::string>{"refreshDevices", "onSessionEndedChange"}));
  model->setState(waiting());
  EXPECT_EQ(rig.hookOrder.size(), 2u) << "same case, same payload";
  model->setState(waiting(std::string("ZZZZZZ")));
  EXPECT_EQ(rig.hookOrder.size(), 4u) << "a different code is a different state";

  // The flag is already false, so the count stays at the 2 left by the two state changes above.
  // The first true makes it 3 and the repeated true adds nothing.
  model->setSessionEnded(false);
  EXPECT_EQ(rig.sessionEndedChanges, 2);
  model->setSessionEnded(true);
  model->setSessionEnded(true);
  EXPECT_EQ(rig.sessionEndedChanges, 3);
}

TEST(AccountModelState, TheHoldAndTheSentAnswerLastOnlyInTheirStates) {
  ModelRig rig;
  auto model = rig.make(std::nullopt);
  model->setState(waiting());
  model->setHold(AccountHold{AccountHold::SignInRanOut{}});
  // Leaving Waiting drops the hold without any call to clear it.
  model->setState(AccountState{AccountState::SignedOut{}});
  EXPECT_FALSE(model->hold());
  model->setState(AccountState{AccountState::Registering{"dev-1"}});
  model->setSent(FoundingSent::maybe);
  // Setting an equal Registering state must not wipe the sent answer; only the move to SignedOut
  // below does.
  model->setState(AccountState{AccountState::Registering{"dev-1"}});
  EXPECT_EQ(model->sent(), FoundingSent::maybe);
  model->setState(AccountState{AccountState::SignedOut{}});
  EXPECT_FALSE(model->sent());
}

// Follows one activity through begin and end: begun and ended record what the model asked of the
// platform, and the ended list holds the ids, so it also shows that the right activity was closed.
TEST(AccountModelState, IdleIsHeldOffOnceWhileSigningInAndWaitingAndLetGoAtAHold) {
  ModelRig rig;
  desktop::testing::LogCapture log;
  auto model = rig.make(std::nullopt);
  model->setState(AccountState{AccountState::SigningIn{}});
  // SigningIn and Waiting share one activity, so moving between them neither ends it nor begins a
  // second.
  model->setState(waiting());
  EXPECT_EQ(rig.begun.size(), 1u) << "never begun twice";
  EXPECT_EQ(log.matching("holding off App Nap until that ends").size(), 1u);
  EXPECT_TRUE(rig.ended.empty());
  // The state is still Waiting here; the hold alone ends activity 1.
  model->setHold(AccountHold{AccountHold::SignInRanOut{}});
  EXPECT_EQ(rig.ended, (std::vector<uint64_t>{1}));
  // Clearing the hold while still Waiting begins activity 2, which the move to Session then ends.
  model->setHold(std::nullopt);
  EXPECT_EQ(rig.begun.size(), 2u);
  model->setState(AccountState{AccountState::Session{sessionFor("https://gw.test", "tok")}});
  EXPECT_EQ(rig.ended, (std::vector<uint64_t>{1, 2}));
  EXPECT_FALSE(model->holdingOffIdle());
}

TEST(AccountModelState, TheWaitingCopyFollowsTheHoldAndThePaceFollowsTheCopy) {
  ModelRig rig;
  auto model = rig.make(std::nullopt);
  EXPECT_FALSE(model->waitingCopy());
  // With no waiting copy the interval is 20. With a copy and no hold it is the copy's own
  // pollEvery.
  EXPECT_EQ(model->passInterval(), 20);
  model->setState(waiting());
  ASSERT_TRUE(model->waitingCopy());
  EXPECT_EQ(model->passInterval(), model->waitingCopy()->pollEvery);
  model->setHold(AccountHold{AccountHold::SignInRanOut{}});
  // The copy and the pace part ways under this hold: the copy says 60 while passInterval goes back
  // to 20.
  EXPECT_EQ(model->waitingCopy()->pollEvery, 60);
  EXPECT_EQ(model->passInterval(), 20) << "a hold paces at the pass";
  model->setHold(AccountHold{AccountHold::SessionUnsaved{sessionFor("https://gw.test", "tok")}});
  EXPECT_EQ(model->waitingCopy()->pollEvery, 3);
  // The state still carries its code, so it is the hold that hides it.
  EXPECT_FALSE(model->waitingCopy()->showCode);
}

// ---- The gateway sender at the stand-in ----

// One stand-in for the suite.
class AccountModelGateway : public testing::AtStandin<AccountModelGateway> {
 public:
  static constexpr const char* kFolder = "account-gateway";
  // The membership names both the person and the organisation, so those two are added first.
  static void populate() {
    gateway->add_person({"id_ana", "ana@example.test", std::string("Ana"), {}, {}, {}, {}});
    gateway->add_org("org-acme", "Acme");
    gateway->add_member("org-acme", "id_ana", "owner");
  }

 protected:
  void setUpCase() override {
    token = gateway->sign_in_token("id_ana");
    model = rig.make(gateway->base());
  }

  // Turns the callback form of gatewayCall into a plain return value by waiting for done. An ok
  // result means only that an answer arrived, whatever its status: a 401 is ok too.
  GatewayCallResult call(const ControlPlane::Call& c, const std::string& bearer,
                         std::optional<std::string> note = std::nullopt) {
    auto got = testing::awaitResult<GatewayCallResult>(
        [&](auto done) { model->gatewayCall(c, bearer, gateway->base(), note, done); });
    EXPECT_TRUE(got);
    // If no answer came, the failure is already recorded above; a Cancelled error is returned so
    // that the empty optional is never dereferenced.
    return got ? std::move(*got) : GatewayCallResult(Err(GatewayCallError(GatewayRetry::Error(GatewayRetry::Cancelled{}))));
  }

  // Signed in with the stand-in's token as the session's.
  void signedIn() {
    const SignedIn s = sessionFor(gateway->base(), token);
    // The session goes into the vault as well as the state, so that tests can see whether a
    // refusal removes the stored copy. A failed ASSERT leaves only this helper; the test body
    // would go on without a session.
    ASSERT_TRUE(s.save(rig.vault).ok());
    model->setState(AccountState{AccountState::Session{s}});
  }

  std::string token;
  // Declared before the model, so it is destroyed after it: the vault, link and hooks outlive the
  // model made from them.
  ModelRig rig;
  std::unique_ptr<AccountModel> model;
};

TEST_F(AccountModelGateway, AGetCarriesNoBodyAndAnEmptyTokenNoAuthorization) {
  ASSERT_TRUE(call({"GET", "/v1/auth/config", {}}, "").ok());
  ASSERT_TRUE(call({"GET", "/v1/me", {}}, token).ok());
  // The call is given no body, yet a POST is expected to go out with an empty JSON object and its
  // content type, unlike the GETs.
  ASSERT_TRUE(call({"POST", "/v1/devices/dev-x/withdraw", {}}, token).ok());
  auto config = gateway->requests("auth/config");
  ASSERT_EQ(config.size(), 1u);
  EXPECT_FALSE(config[0].header("authorization"));
  EXPECT_FALSE(config[0].header("content-type"));
  EXPECT_EQ(config[0].body, "");
  auto me = gateway->requests("me");
  ASSERT_EQ(me.size(), 1u);
  EXPECT_EQ(me[0].header("authorization"), "Bearer " + token);
  EXPECT_FALSE(me[0].header("content-type"));
  auto post = gateway->requests("devices/{id}/withdraw");
  ASSERT_EQ(post.size(), 1u);
  EXPECT_EQ(post[0].header("content-type"), "application/json");
  EXPECT_EQ(post[0].body, "{}");
}

// A recognised reason ends the session at once: state, stored session and note change together. An
// unknown reason or an unreadable body keeps the session and only raises sessionEnded.
TEST_F(AccountModelGateway, SessionRefusalsSignOutWithTheirSentenceOrOfferSignInAgain) {
  struct Case {
    std::string body;
    std::optional<std::string> note;  // none: still signed in, sessionEnded raised
  };
  const Case cases[] = {
      {R"({"reason":"revoked","detail":"signed_out"})",
       "This device was signed out of your PELK account. Your files weren't touched, and cached files still open. Sign "
       "in to carry on; it needs no code."},
      {R"({"reason":"revoked"})",
       "This device was signed out of Acme from another device. Your files weren't touched, and cached files still "
       "open. Sign in to carry on. If it shows a code, an owner or admin needs to approve this device again."},
      {R"({"reason":"expired"})",
       "Your sign-in on this device ran out. Your files weren't touched, and cached files still open. Sign in again to "
       "carry on."},
      {R"({"reason":"no_such_thing"})", std::nullopt},
      {"<html>", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // Signs in afresh each round, since the earlier refusals end signed out with the vault entry
    // gone.
    signedIn();
    model->setSessionEnded(false);
    // Read after signing in, so the later check counts only the step caused by the refusal.
    const uint64_t before = model->generation();
    // The 401 comes from the fault, not from ending the token, so the same token is good again for
    // the later call that clears sessionEnded.
    gateway->set_fault("me", {standin::Fault::Kind::Status, 1, "", c.body, 401});
    auto answer = call({"GET", "/v1/me", {}}, token);
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer->status, 401) << "the caller still gets the answer";
    if (c.note) {
      EXPECT_TRUE(model->state().signedOut());
      EXPECT_EQ(model->note(), *c.note);
      EXPECT_FALSE(model->sessionEnded());
      EXPECT_EQ(model->generation(), before + 1);
      // The arrow reaches through the read's result to the optional, so this checks that the entry
      // is absent, not that the read failed.
      EXPECT_FALSE(rig.vault.read(kSignedInAccount)->has_value());
    } else {
      EXPECT_TRUE(model->state().session());
      EXPECT_TRUE(model->sessionEnded());
      EXPECT_TRUE(model->signedInSessionEnded(false));
      EXPECT_TRUE(rig.vault.read(kSignedInAccount)->has_value());
      // The next good answer to the same token clears it.
      ASSERT_TRUE(call({"GET", "/v1/me", {}}, token).ok());
      EXPECT_FALSE(model->sessionEnded());
    }
  }
}

TEST_F(AccountModelGateway, A401ToAnotherTokenOrToNoTokenChangesNothing) {
  signedIn();
  // A second token for the same person: the session is matched by token, not by who holds it. Its
  // reason, expired, would sign the device out if it came to the session's own token.
  const std::string stale = gateway->sign_in_token("id_ana");
  gateway->end_token(stale, "expired");
  auto answer = call({"GET", "/v1/me", {}}, stale);
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer->status, 401);
  // The same reason again, now to a request that carries no token at all.
  gateway->set_fault("auth/config", {standin::Fault::Kind::Status, 1, "", R"({"reason":"expired"})", 401});
  EXPECT_EQ(call({"GET", "/v1/auth/config", {}}, "")->status, 401);
  EXPECT_TRUE(model->state().session());
  EXPECT_FALSE(model->sessionEnded());
  EXPECT_EQ(model->note(), "");
}

TEST_F(AccountModelGateway, TheOfflineNoteShowsUntilTheLinkComesBackAndTheRequestGoes) {
  // The link goes down before the call, so the request is held from the start.
  rig.link.setDown(true);
  std::optional<GatewayCallResult> got;
  // Calls the model directly because the call helper waits for the answer, and here the link has
  // to come back while the request is still pending.
  model->gatewayCall({"GET", "/v1/me", {}}, token, gateway->base(), std::string("Waiting for the internet."),
                     [&](GatewayCallResult r) { got = std::move(r); });
  ASSERT_TRUE(spinUntil([&] { return model->offline().has_value(); }));
  EXPECT_EQ(model->offline(), "Waiting for the internet.");
  // The note is showing and nothing has reached the gateway yet. The count of 1 at the end then
  // shows that the held request went out once.
  EXPECT_TRUE(gateway->requests("me").empty());
  rig.link.setDown(false);
  ASSERT_TRUE(spinUntil([&] { return got.has_value(); }));
  ASSERT_TRUE(got->ok());
  EXPECT_EQ((*got)->status, 200);
  EXPECT_FALSE(model->offline());
  EXPECT_EQ(gateway->requests("me").size(), 1u);
}

}  // namespace
}  // namespace pelk::app::account
