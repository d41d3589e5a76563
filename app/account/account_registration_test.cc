// Registering a new organisation through the account model at the gateway stand-in: the answers
// kept in the vault after every change and resumed by a restarted model, the local refusals of
// Set up, and founding with every kind of answer (founded, lost, busy, a refused kind or name, a
// sign-in that stops after founding, the network down), never founding twice while an answer is
// in doubt, and every sentence verbatim.
#include <gtest/gtest.h>

#include "app/account/account_model.h"
#include "app/account/founding.h"
#include "app/account/testing/at_standin.h"
#include "app/account/testing/model_rig.h"
#include "app/account/withdraw.h"
#include "platform/desktop/testing/log_capture.h"

namespace pelk::app::account {
namespace {

using standin::Fault;
using testing::ModelRig;
using testing::spinUntil;
using NR = RegistrationCopy::NameRefusal;

class AccountRegistration : public testing::AtStandin<AccountRegistration> {
 public:
  static constexpr const char* kFolder = "account-registration";
  static void populate() {}

 protected:
  void setUpCase() override { fresh(); }
  void TearDown() override { model.reset(); }

  // A device of its own (a device's keys stay with the account that enrolled them) and its model.
  void fresh(double linkCap = 120) {
    model.reset();
    rigs.push_back(std::make_unique<ModelRig>());
    rigs.back()->linkCap = linkCap;
    model = rigs.back()->make(gateway->base());
  }
  ModelRig& rig() { return *rigs.back(); }

  // A person in no organisation, allowed to found one; answers the identity id.
  static std::string newcomer(std::optional<std::string> name = std::string("Bo Lima")) {
    static int made = 0;
    const std::string id = "id_n" + std::to_string(++made);
    gateway->add_person({id, emailOf(id), std::move(name), {}, true, {}, {}});
    return id;
  }
  static std::string emailOf(const std::string& id) { return id.substr(3) + "@example.test"; }

  // Signed in as the person and registering.
  void registerAs(const std::string& id) {
    ASSERT_TRUE(rig().signInAt(*model, *gateway, id));
    ASSERT_TRUE(model->state().registering()) << model->state().name() << " " << model->note();
    gateway->forget_requests();
  }
  // Registering as a newcomer with the organisation's kind chosen and its name typed.
  void named(OrgKind kind, const std::string& name) {
    ASSERT_NO_FATAL_FAILURE(registerAs(newcomer()));
    model->chooseKind(kind);
    model->continueRegistration();
    model->setOrganizationName(name);
  }
  // Set up, and its task run to its end.
  void setUpAndWait() {
    model->setUp();
    EXPECT_TRUE(model->working());
    ASSERT_TRUE(spinUntil([&] { return !model->working(); }));
  }
  // The foundings the stand-in received.
  size_t foundings() {
    size_t n = 0;
    for (const auto& r : gateway->requests("orgs")) n += r.method == "POST";
    return n;
  }
  std::string kept() { return rig().vault.read(kRegistrationAccount)->value_or("(none)"); }

  desktop::testing::LogCapture log;
  std::vector<std::unique_ptr<ModelRig>> rigs;
  std::unique_ptr<AccountModel> model;
};

TEST_F(AccountRegistration, EveryAnswerIsKeptAndARestartedModelResumesThem) {
  const std::string bo = newcomer();
  ASSERT_NO_FATAL_FAILURE(registerAs(bo));
  const std::string email = emailOf(bo);
  EXPECT_EQ(model->suggestedName(), "Bo Lima");
  const struct {
    const char* step;
    std::function<void()> act;
    RegistrationDraft draft;
  } steps[] = {
      {"a business", [&] { model->chooseKind(OrgKind::business); }, {email, OrgKind::business, "", false}},
      {"on to its name, left empty", [&] { model->continueRegistration(); }, {email, OrgKind::business, "", true}},
      {"back", [&] { model->backToKind(); }, {email, OrgKind::business, "", false}},
      {"just me", [&] { model->chooseKind(OrgKind::personal); }, {email, OrgKind::personal, "", false}},
      {"on, the suggestion filled in", [&] { model->continueRegistration(); }, {email, OrgKind::personal, "Bo Lima", true}},
      {"back, the untouched suggestion emptied", [&] { model->backToKind(); }, {email, OrgKind::personal, "", false}},
      {"on again", [&] { model->continueRegistration(); }, {email, OrgKind::personal, "Bo Lima", true}},
      {"a name typed", [&] { model->setOrganizationName(std::string(" Bo's Studio ")); }, {email, OrgKind::personal, " Bo's Studio ", true}},
      {"back, the typed name kept", [&] { model->backToKind(); }, {email, OrgKind::personal, " Bo's Studio ", false}},
      {"a business after all", [&] { model->chooseKind(OrgKind::business); }, {email, OrgKind::business, " Bo's Studio ", false}},
      {"on, the name kept", [&] { model->continueRegistration(); }, {email, OrgKind::business, " Bo's Studio ", true}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    s.act();
    EXPECT_EQ(model->draft(), s.draft);
    EXPECT_EQ(kept(), s.draft.json());
  }
  EXPECT_EQ(model->draftName().toStdString(), " Bo's Studio ");
  EXPECT_EQ(model->draftKind(), AccountModel::DraftKind::Business);
  EXPECT_TRUE(model->draftNaming());
  EXPECT_EQ(model->setUpButtonTitleText().toStdString(), "Set up Bo's Studio");

  // A quit, and a sign-in again as the same person, find the answers where they were.
  model.reset();
  model = rig().make(gateway->base());  // the same device, started again
  EXPECT_EQ(model->note(), "Finish setting up PELK DRIVE as " + email + ". Sign in to carry on.");
  ASSERT_TRUE(rig().signInAt(*model, *gateway, bo));
  ASSERT_TRUE(model->state().registering());
  EXPECT_EQ(model->draft(), (RegistrationDraft{email, OrgKind::business, " Bo's Studio ", true}));
  EXPECT_TRUE(gateway->requests("orgs").size() >= 1) << "the sign-in read the list";
  EXPECT_EQ(foundings(), 0u);
}

TEST_F(AccountRegistration, WhileAFoundingIsOutTheNameAndTheStepStay) {
  ASSERT_NO_FATAL_FAILURE(named(OrgKind::business, "Acme"));
  model->setSent(FoundingSent::maybe);
  const auto before = model->draft();
  model->setOrganizationName(std::string("Other"));
  model->backToKind();
  EXPECT_EQ(model->draft(), before);
  EXPECT_EQ(model->sent(), FoundingSent::maybe);
  model->cancelSignIn();
  EXPECT_FALSE(model->sent()) << "leaving registering clears what was sent";
}

TEST_F(AccountRegistration, SetUpRefusesANameLocallyAndWithoutAnIdentityStops) {
  ASSERT_NO_FATAL_FAILURE(named(OrgKind::business, ""));
  for (const std::string& name : {std::string(65, 'a'), std::string(" \xC2\xA0 "), std::string("Ac\tme")}) {
    SCOPED_TRACE(name);
    model->setOrganizationName(name);
    model->setUp();
    EXPECT_FALSE(model->working());
    EXPECT_TRUE(model->state().registering());
    EXPECT_FALSE(model->nameRefusalLine().isEmpty()) << "the panel shows why";
  }
  EXPECT_EQ(foundings(), 0u);

  // A device registering with no sign-in held (as after a restart in this state).
  ModelRig bare;
  auto alone = bare.make(gateway->base());
  alone->setState(AccountState{AccountState::Registering{"dev-1"}});
  alone->setDraft(RegistrationDraft{"x@example.test", OrgKind::personal, "Mine", true});
  alone->setUp();
  EXPECT_TRUE(alone->state().signedOut());
  EXPECT_EQ(alone->note(), "Your sign-in has run out, so this device stopped where it was. Sign in again to carry on.");
  EXPECT_FALSE(alone->working());
  EXPECT_EQ(foundings(), 0u);
}

TEST_F(AccountRegistration, FoundedOnceItSignsInToTheNewOrganisation) {
  ASSERT_NO_FATAL_FAILURE(named(OrgKind::business, "  Studio\xC2\xA0Nord\xE3\x80\x80"));
  model->setUp();
  model->setUp();  // the second press sees the first one working
  ASSERT_TRUE(spinUntil([&] { return !model->working(); }));
  const SignedIn* s = model->state().session();
  ASSERT_TRUE(s) << model->state().name() << " " << model->note();
  EXPECT_EQ(s->orgName, "Studio\xC2\xA0Nord");
  EXPECT_EQ(s->role, "owner");
  EXPECT_EQ(model->note(), "You're signed in, and Studio\xC2\xA0Nord is ready. Create your first drive under Drives.");
  EXPECT_FALSE(model->foundedThisSignIn()) << "used by the sign-in it founded";
  ASSERT_EQ(foundings(), 1u);
  EXPECT_NE(gateway->requests("orgs")[0].body.find("\"name\":\"Studio\xC2\xA0Nord\""), std::string::npos)
      << gateway->requests("orgs")[0].body;
  EXPECT_FALSE(model->draft());
  EXPECT_EQ(kept(), "(none)");
  EXPECT_TRUE(SignedIn::load(rig().vault));
}

TEST_F(AccountRegistration, ALostAnswerIsReadFromTheListNotSentAgain) {
  ASSERT_NO_FATAL_FAILURE(named(OrgKind::business, "Lost Co"));
  rig().link.loseAnswerAt("/v1/orgs", "POST");
  ASSERT_NO_FATAL_FAILURE(setUpAndWait());
  EXPECT_EQ(log.matching("the answer to founding an organization was lost; reading the org list instead of sending it "
                         "again")
                .size(),
            1u);
  ASSERT_TRUE(model->state().session()) << model->state().name() << " " << model->note();
  EXPECT_EQ(model->state().session()->orgName, "Lost Co");
  EXPECT_EQ(model->note(), "You're signed in, and Lost Co is ready. Create your first drive under Drives.");
  EXPECT_EQ(foundings(), 1u);
}

TEST_F(AccountRegistration, ABusyAnswerIsMaybeAndSetUpAgainReadsBeforeItFoundsAgain) {
  ASSERT_NO_FATAL_FAILURE(named(OrgKind::business, "Busy Co"));
  // The founding and the list read after it are both answered 503: the founding stays unheard.
  gateway->set_fault("orgs", Fault{Fault::Kind::Status, 2, "", "{}", 503});
  ASSERT_NO_FATAL_FAILURE(setUpAndWait());
  EXPECT_EQ(model->sent(), FoundingSent::maybe);
  EXPECT_EQ(model->note(),
            "This device asked PELK DRIVE to set up Busy Co and couldn't hear whether it did. Press Set up Busy Co once "
            "you're back online: it checks first and never sets it up twice.");
  EXPECT_EQ(log.matching("founding answered HTTP 503; reading the org list instead of sending it again").size(), 1u);
  EXPECT_EQ(log.matching("founding may have landed, and reading whether it did stopped").size(), 1u);
  EXPECT_TRUE(model->state().registering());

  // Again: only the list is read, and it shows that nothing was set up.
  ASSERT_NO_FATAL_FAILURE(setUpAndWait());
  EXPECT_EQ(foundings(), 1u) << "nothing is founded twice while an answer is in doubt";
  EXPECT_FALSE(model->sent());
  EXPECT_EQ(model->note(),
            "The connection dropped just after this device asked PELK DRIVE to set up Busy Co, so we can't tell yet "
            "whether it happened. Check the list once you're back online before trying again.");
  EXPECT_EQ(log.matching("the founding whose answer was lost founded nothing; Set up is offered again").size(), 1u);

  // And once more: now it founds.
  ASSERT_NO_FATAL_FAILURE(setUpAndWait());
  EXPECT_EQ(foundings(), 2u);
  ASSERT_TRUE(model->state().session()) << model->note();
  EXPECT_EQ(model->state().session()->orgName, "Busy Co");
}

TEST_F(AccountRegistration, RefusedKindsAndNamesKeepTheForm) {
  const struct {
    const char* reason;
    std::optional<RegistrationDraft> draft;  // the draft after, with the case's e-mail; none: unchanged
    std::optional<NR> refused;
    std::string note;
    std::string logged;
  } cases[] = {
      {"kind", RegistrationDraft{"", std::nullopt, "Acme", false}, std::nullopt,
       "PELK DRIVE didn't take that answer, and nothing was set up. Choose who this is for again.",
       "PELK refused the organization kind business; asking who it is for again"},
      {"name_length", std::nullopt, NR::length, "", "PELK refused the organization name: name_length"},
      {"unknown", std::nullopt, NR::unknown, "", "PELK refused the organization name: unknown"},
      {"device_id", std::nullopt, std::nullopt, "That didn't go through, and nothing was set up. You can try again.",
       "PELK refused this device's id when founding (422 device_id)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    fresh();
    ASSERT_NO_FATAL_FAILURE(named(OrgKind::business, "Acme"));
    const RegistrationDraft before = *model->draft();
    gateway->set_fault("orgs", Fault{Fault::Kind::Status, 1, "", std::string(R"({"reason":")") + c.reason + "\"}", 422});
    ASSERT_NO_FATAL_FAILURE(setUpAndWait());
    RegistrationDraft want = before;
    if (c.draft) {
      want = *c.draft;
      want.email = before.email;
    }
    EXPECT_EQ(model->draft(), want);
    EXPECT_EQ(kept(), want.json());
    EXPECT_EQ(model->nameRefused(), c.refused);
    EXPECT_EQ(model->note(), c.note);
    EXPECT_EQ(log.matching(c.logged).size(), 1u);
    EXPECT_TRUE(model->state().registering());
    EXPECT_FALSE(model->sent());
    if (c.refused) {
      EXPECT_EQ(model->nameRefusalLine().toStdString(), RegistrationCopy::refusalLine(*c.refused));
      model->setOrganizationName(std::string("Acme 2"));
      EXPECT_FALSE(model->nameRefused()) << "typing clears the gateway's refusal";
    }
  }
}

TEST_F(AccountRegistration, ASignInThatStopsAfterFoundingIsFinishedWithoutFoundingAgain) {
  ASSERT_NO_FATAL_FAILURE(named(OrgKind::personal, "Bo Lima"));
  gateway->set_fault("devices/{id}/challenge", Fault{Fault::Kind::Status, 1, "", "{}", 500});
  ASSERT_NO_FATAL_FAILURE(setUpAndWait());
  EXPECT_EQ(model->sent(), FoundingSent::founded);
  EXPECT_EQ(model->note(), "Bo Lima is set up. Signing in to it didn't finish, so press Finish signing in to carry on.");
  EXPECT_EQ(model->setUpButtonTitleText().toStdString(), "Finish signing in");
  EXPECT_EQ(log.matching("founded the organization, and signing in to it stopped").size(), 1u);
  ASSERT_NO_FATAL_FAILURE(setUpAndWait());
  EXPECT_EQ(foundings(), 1u);
  ASSERT_TRUE(model->state().session()) << model->note();
  EXPECT_EQ(model->note(), "You're signed in, and Bo Lima is ready. Create your first drive under Drives.");
}

TEST_F(AccountRegistration, OfflineFoundingSaysSoAndStopWaitingEndsIt) {
  // The network down for the whole limit: nothing is sent.
  fresh(0);
  ASSERT_NO_FATAL_FAILURE(named(OrgKind::business, "Far Co"));
  rig().link.setDown(true);
  ASSERT_NO_FATAL_FAILURE(setUpAndWait());
  EXPECT_EQ(model->note(),
            "This device couldn't reach PELK DRIVE for 2 minutes, so it didn't set up Far Co. Nothing was sent. Check "
            "your Wi-Fi, then try again.");
  EXPECT_FALSE(model->sent());
  EXPECT_TRUE(gateway->requests("orgs").empty());

  // Waiting for the network, until the person stops waiting.
  rig().link.setDown(false);
  fresh();
  ASSERT_NO_FATAL_FAILURE(named(OrgKind::business, "Far Co"));
  rig().link.setDown(true);
  model->setUp();
  ASSERT_TRUE(spinUntil([&] { return !model->offline().value_or("").empty(); }));
  EXPECT_EQ(model->offline(), "Waiting for the internet to come back. We'll set up Far Co as soon as it does.");
  model->stopWaiting();
  ASSERT_TRUE(spinUntil([&] { return !model->working(); }));
  EXPECT_EQ(model->note(), "Stopped waiting. This device didn't set up Far Co, and nothing was sent.");
  EXPECT_FALSE(model->offline());
  rig().link.setDown(false);
  EXPECT_EQ(foundings(), 0u);
}

TEST_F(AccountRegistration, AFoundingAnswerAfterCancelOnlyEndsTheWork) {
  ASSERT_NO_FATAL_FAILURE(named(OrgKind::business, "Late Co"));
  rig().link.holdAnswerAt("/v1/orgs");
  model->setUp();
  ASSERT_TRUE(spinUntil([&] { return rig().link.held(); }));
  model->cancelSignIn();
  rig().link.release();
  ASSERT_TRUE(spinUntil([&] { return !model->working(); }));
  EXPECT_TRUE(model->state().signedOut());
  EXPECT_FALSE(model->sent());
  // The Cancel withdrew the device it was registering, but the gateway had founded the organisation
  // before the held answer came: the withdraw finds the device approved, and says it stays set up.
  // Waited for, since that answer comes on its own time, before or after the work ends.
  ASSERT_TRUE(spinUntil([&] { return !model->note().empty(); }));
  ASSERT_TRUE(model->lastAccount());
  EXPECT_EQ(model->note(), approvedBeforeWithdrawLine(*model->lastAccount()));
}

}  // namespace
}  // namespace pelk::app::account
