// The account actions and reads of a signed-in device through the account model at the gateway
// stand-in: the organisations and profile (late answers dropped with their lines), the fresh
// sign-in and FreshSignIn's question, invites with every answer and the Admin's fresh sign-in,
// and creating a drive, handed to the built daemon (trusting this program as the application)
// with operation 48, its refusals, and a drive the gateway made while the daemon was down.
#include <gtest/gtest.h>

#include "app/account/account_model.h"
#include "app/account/daemon_hand_down.h"
#include "app/account/fresh_sign_in.h"
#include "app/account/testing/at_standin.h"
#include "app/account/testing/keyed_daemon.h"
#include "app/account/testing/model_rig.h"
#include "app/account/testing/team_at_standin.h"
#include "app/account/testing/trust_file.h"
#include "app/spine/daemon/drive_records.h"
#include "platform/desktop/testing/log_capture.h"

namespace pelk::app::account {
namespace {

using standin::Fault;
using testing::KeyedDaemon;
using testing::ModelRig;
using testing::spinUntil;
using std::chrono::seconds;
using SIE = SignInError;

// GoogleTest builds a new fixture object for each case, so the rig, model, session and daemon
// start fresh. The gateway is reached from the static populate too, so it outlives a single
// fixture, and what a case needs of its own there is made in setUpCase.
class AccountActions : public testing::AtStandin<AccountActions> {
 public:
  static constexpr const char* kFolder = "account-actions";
  static void populate() {
    // Written for the same binary path that signedIn(true) starts, so the two paths must stay
    // equal.
    ASSERT_TRUE(testing::writeTrustFile(PELKOS_DAEMON_TRUSTING_PATH, PELK_TEST_TRUST_FILE));
    testing::addAnaAndBo(*gateway);
  }

 protected:
  void setUpCase() override {
    // A team for each case keeps its drives and invites apart from those of other cases; a taken
    // name or a waiting invite is then one the case made itself.
    org = testing::newTeam(*gateway);
    testing::addAnaAndBo(*gateway);  // Ana's profile as it was before a case changed it
  }
  // Drops the model while the rig, the client and the daemon it works with still exist.
  void TearDown() override { model.reset(); }

  // Signed in as Ana, the owner of Team, with this device's own daemon when asked for one.
  void signedIn(bool withDaemon = false) {
    // The order matters: the daemon has to be running before a client is made for its socket, and
    // rig.daemon has to be set before rig.make builds the model.
    if (withDaemon) {
      daemon = std::make_unique<KeyedDaemon>(PELKOS_DAEMON_TRUSTING_PATH);
      ASSERT_TRUE(daemon->start().ok());
      client = std::make_unique<DaemonClient>(daemon->fleetSocket(), 30);
      rig.daemon = client.get();
    }
    auto s = rig.storedSession(*gateway, seconds(2592000), org);
    ASSERT_TRUE(s);
    // Kept as the record that was stored, so that cases can compare tokens with it and put the
    // same session back after a sign-out.
    session = *s;
    model = rig.make(gateway->base());
    model->setState(AccountState{AccountState::Session{session}});
    rig.freshSignIn->setAccount(model.get());
  }
  // One read of the organisations and profile, to its end.
  void readOrgs() {
    int finished = 0;
    // The hook captures a local by reference, which is why it is cleared again before the function
    // returns. Only the organisations read is counted, and the wait is for exactly one finish.
    model->hooks().readFinished = [&](AccountHooks::Read read) { finished += read == AccountHooks::Read::organisations; };
    model->refreshOrgs();
    ASSERT_TRUE(spinUntil([&] { return finished == 1; }));
    model->hooks().readFinished = nullptr;
  }
  // The account action started by `act`, to its end; answers the note.
  std::string acted(const std::function<void()>& act) {
    act();
    // The flag has to be up as soon as act returns. Otherwise the wait below would end at once and
    // the note would be an earlier action's. These are EXPECTs because an ASSERT cannot be used in
    // a function that returns a value.
    EXPECT_TRUE(model->working());
    EXPECT_TRUE(spinUntil([&] { return !model->working(); }));
    return model->note();
  }
  // Plays the browser for the fresh sign-in FreshSignIn started, as the person.
  void freshSignInAs(const std::string& identity) {
    // Pages are counted from 1: with none opened so far, the page startSignIn is about to open is
    // number 1. The count is taken before the start for that reason.
    const size_t count = rig.pagesOpened().size() + 1;
    rig.freshSignIn->startSignIn();
    const std::string url = rig.callbackFor(*gateway, count, identity);
    ASSERT_FALSE(url.empty());
    model->handleCallback(url);
  }
  std::vector<standin::Logged> invites() { return gateway->requests("orgs/{id}/invites"); }
  size_t drivesMade() {
    size_t n = 0;
    // The comparison adds 1 for a POST and 0 for another method, so other requests logged on this
    // route do not count as drives.
    for (const auto& r : gateway->requests("orgs/{id}/drives")) n += r.method == "POST";
    return n;
  }
  // The drives this device's daemon serves after a restart (operation 8).
  std::vector<DriveInfo> servedAfterRestart(uint32_t count) {
    // As the application does when the drives start again: this device's keys handed down.
    EXPECT_TRUE(daemon->restart().ok());
    auto handed = DaemonDriveKeys::handDown(*client, rig.keys);
    EXPECT_TRUE(handed.ok()) << handed.error().description() << daemon->log();
    EXPECT_TRUE(daemon->serves(count)) << daemon->log();
    auto list = client->request(DaemonOp::drives, {});
    // A failed request and a list that cannot be decoded both become an empty vector, so the
    // caller's size check fails instead of an empty optional being read.
    auto drives = list.ok() ? decodeDriveList(*list) : std::nullopt;
    return drives.value_or(std::vector<DriveInfo>{});
  }

  // Declared first, so it is constructed before the other members here and destroyed after them,
  // and their log lines fall within the capture.
  desktop::testing::LogCapture log;
  std::string org;
  std::unique_ptr<KeyedDaemon> daemon;
  // Declared before rig, which holds a raw pointer to it, so the rig is destroyed first.
  std::unique_ptr<DaemonClient> client;
  ModelRig rig;
  SignedIn session;
  std::unique_ptr<AccountModel> model;
};

TEST_F(AccountActions, TheOrganisationsAndTheProfileAreRead) {
  ASSERT_NO_FATAL_FAILURE(signedIn());
  // The steps build on each other and must stay in this order: the third expects the profile the
  // second left, and the fourth needs a picture there to clear.
  const struct {
    const char* step;
    std::optional<std::string> name, picture;  // what GET /v1/me says
    SignInFlow::Profile profile;               // the model's after the read
  } steps[] = {
      {"an http picture is dropped", std::string("Ana"), std::string("http://pics.example/ana.png"), {std::string("Ana"), {}}},
      {"both", std::string("Ana L"), std::string("https://pics.example/ana.png"),
       {std::string("Ana L"), std::string("https://pics.example/ana.png")}},
      {"neither keeps the earlier", {}, {}, {std::string("Ana L"), std::string("https://pics.example/ana.png")}},
      {"a name only clears the picture", std::string("Ana"), {}, {std::string("Ana"), {}}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    // Registers Ana again under the same id, so the next read of the profile gives this step's
    // name and picture.
    gateway->add_person({"id_ana", "ana@example.test", s.name, s.picture, {}, {}, {}});
    ASSERT_NO_FATAL_FAILURE(readOrgs());
    EXPECT_EQ(model->orgs(), (std::vector<ControlPlane::Org>{{org, "Team", "owner"}}));
    EXPECT_EQ(model->profile(), s.profile);
  }
  for (const auto& r : gateway->requests("me")) EXPECT_EQ(r.header("Authorization"), "Bearer " + session.token);

  // A list that does not load keeps the last good one and reads no profile.
  gateway->forget_requests();
  // The 1 limits the fault to one request. The profile must not be asked for after it, since the
  // model goes on to the profile only from a list that loaded.
  gateway->set_fault("orgs", Fault{Fault::Kind::Status, 1, "", "{}", 500});
  ASSERT_NO_FATAL_FAILURE(readOrgs());
  EXPECT_EQ(model->orgs().size(), 1u);
  EXPECT_TRUE(gateway->requests("me").empty());
  EXPECT_EQ(log.matching("error: the organisations this person belongs to could not be loaded; the list shown is from "
                         "the last good check")
                .size(),
            1u);

  // Signed out, the list empties.
  model->setState(AccountState{AccountState::SignedOut{}});
  // Called directly and not through readOrgs: without a session the list is cleared on the spot
  // and no readFinished follows to wait for.
  model->refreshOrgs();
  EXPECT_TRUE(model->orgs().empty());
}

// Holds back one reply at a time. At /v1/orgs the first generation check drops the list; at /v1/me
// the list has been taken already and the second check drops the profile. Each must log its own
// line and still report the read as finished.
TEST_F(AccountActions, ReadsAnsweredAfterASignOutAreDroppedWithTheirLines) {
  ASSERT_NO_FATAL_FAILURE(signedIn());
  const struct {
    std::string heldAt;
    std::string line;
  } cases[] = {
      {"/v1/orgs", "an organization list read before this device left its session arrived after; dropped"},
      {"/v1/me", "a profile read before this device left its session arrived after; dropped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heldAt);
    // The previous round signed out, so the session is put back before the next read.
    model->setState(AccountState{AccountState::Session{session}});
    int finished = 0;
    model->hooks().readFinished = [&](AccountHooks::Read read) { finished += read == AccountHooks::Read::organisations; };
    rig.link.holdAnswerAt(c.heldAt);
    model->refreshOrgs();
    // The sign-out may come only once the reply is really held; earlier, the read might not have
    // reached the point this round is about.
    ASSERT_TRUE(spinUntil([&] { return rig.link.held(); }));
    model->signOutHere("");
    rig.link.release();
    ASSERT_TRUE(spinUntil([&] { return finished == 1; })) << "readFinished runs for a dropped answer too";
    EXPECT_EQ(log.matching(c.line).size(), 1u);
    // In the /v1/me round the list had arrived before the sign-out, so this also shows that
    // signing out empties it.
    EXPECT_TRUE(model->orgs().empty());
    EXPECT_EQ(model->profile(), SignInFlow::Profile{});
    rig.link.holdAt("");
  }
}

// Covers four states that have no session. Each must be answered inside the call itself, without a
// browser page and without a request.
TEST_F(AccountActions, AFreshSignInOutsideASessionIsNotConfigured) {
  ASSERT_NO_FATAL_FAILURE(signedIn());
  const AccountState states[] = {
      AccountState{AccountState::SignedOut{}},
      AccountState{AccountState::SigningIn{}},
      AccountState{AccountState::Waiting{"dev-1", {{org, "Team", "member"}}, std::string("ABC123")}},
      AccountState{AccountState::Registering{"dev-1"}},
  };
  for (const auto& state : states) {
    SCOPED_TRACE(state.name());
    model->setState(state);
    // Made anew for each state, so an answer from the round before cannot pass for this one's.
    std::optional<pelk::Result<std::string, AccountFlowError>> got;
    model->freshSignInToken([&](pelk::Result<std::string, AccountFlowError> r) { got = std::move(r); });
    ASSERT_TRUE(got) << "answered at once";
    ASSERT_FALSE(got->ok());
    EXPECT_EQ(got->error(), AccountFlowError(SIE{SIE::Bare::notConfigured}));
  }
  EXPECT_TRUE(rig.pagesOpened().empty());
  EXPECT_EQ(rig.link.attempts(), 0);
}

// A fresh sign-in only yields a token. Whether it succeeds or is refused, the session, its
// generation and the stored record must stay as they were.
TEST_F(AccountActions, AFreshSignInIsTheSamePersonsOrRefused) {
  ASSERT_NO_FATAL_FAILURE(signedIn());
  const uint64_t generation = model->generation();
  auto freshAs = [&](const std::string& identity) {
    const size_t count = rig.pagesOpened().size() + 1;
    std::optional<pelk::Result<std::string, AccountFlowError>> got;
    model->freshSignInToken([&](pelk::Result<std::string, AccountFlowError> r) { got = std::move(r); });
    EXPECT_EQ(rig.pageItem(count, "login_hint"), "ana@example.test");
    model->handleCallback(rig.callbackFor(*gateway, count, identity));
    EXPECT_TRUE(spinUntil([&] { return got.has_value(); }));
    // If the wait runs out, a cancelled error stands in for the missing answer, so the caller's
    // checks fail instead of reading an empty optional.
    return got.value_or(Err(AccountFlowError(SIE{SIE::Bare::cancelled})));
  };
  auto ana = freshAs("id_ana");
  ASSERT_TRUE(ana.ok()) << describe(ana.error());
  EXPECT_TRUE(ana->starts_with("signin-")) << *ana;

  auto bo = freshAs("id_bo");
  ASSERT_FALSE(bo.ok());
  const AccountFlowError refused(SIE{SIE::Refused{"That was a different account. Sign in as ana@example.test."}});
  EXPECT_EQ(bo.error(), refused);
  // The refusal's own sentence is placed in parentheses inside the general one, hence the full
  // stop before the closing bracket.
  EXPECT_EQ(std::get<SIE>(bo.error()).message(),
            "PELK could not verify that sign-in (That was a different account. Sign in as ana@example.test.). Sign in "
            "again.");
  // Checked after Bo's attempt, in three places: the state in memory, the generation, and the
  // token in the vault. A different person's sign-in must not reach any of them.
  EXPECT_EQ(model->state(), (AccountState{AccountState::Session{session}})) << "still signed in as before";
  EXPECT_EQ(model->generation(), generation);
  EXPECT_EQ(SignedIn::load(rig.vault)->token, session.token);

  // A session without an e-mail asks the sign-in page for nobody in particular.
  SignedIn nameless = session;
  nameless.email = "";
  model->setState(AccountState{AccountState::Session{nameless}});
  const size_t count = rig.pagesOpened().size() + 1;
  model->freshSignInToken([](pelk::Result<std::string, AccountFlowError>) {});
  // Shows first that the page was opened with its parameters; without this, the missing login_hint
  // below could simply mean that there was no page.
  ASSERT_TRUE(rig.pageItem(count, "state"));
  EXPECT_FALSE(rig.pageItem(count, "login_hint"));
  // No callback is played for this page, so the sign-in is ended here.
  model->cancelSignIn();
}

TEST_F(AccountActions, FreshSignInAsksOnceAtATimeAndHoldsItsTokenFor480Seconds) {
  ASSERT_NO_FATAL_FAILURE(signedIn());
  FreshSignIn& fresh = *rig.freshSignIn;
  // Vectors and not single optionals, so that a caller answered twice would show up as two
  // entries.
  std::vector<std::optional<std::string>> first, second;
  fresh.token("Sign in again to invite cy@example.test as an Admin", [&](auto t) { first.push_back(t); });
  // The refusal of the second caller leaves the first question alone: its title and its Ask phase
  // are checked next.
  fresh.token("another", [&](auto t) { second.push_back(t); });
  EXPECT_EQ(second, (std::vector<std::optional<std::string>>{std::nullopt})) << "a second caller gets none at once";
  EXPECT_EQ(fresh.titleText().toStdString(), "Sign in again to invite cy@example.test as an Admin");
  EXPECT_EQ(fresh.phase(), FreshSignIn::Phase::Ask);

  // The browser will not open: the question stays, with the failure's sentence.
  rig.browserOpens = false;
  fresh.startSignIn();
  EXPECT_EQ(fresh.phase(), FreshSignIn::Phase::SigningIn);
  fresh.overlayClosed();
  EXPECT_TRUE(fresh.asking()) << "closing the sheet while signing in is ignored";
  ASSERT_TRUE(spinUntil([&] { return fresh.phase() == FreshSignIn::Phase::Failed; }));
  EXPECT_EQ(fresh.failureText().toStdString(),
            "PELK is not answering right now (the browser would not open). Try again in a moment. Nothing changed.");
  // A failed attempt is not an answer. The first caller keeps waiting, and the same question can
  // be tried again.
  EXPECT_TRUE(first.empty());

  rig.browserOpens = true;
  ASSERT_NO_FATAL_FAILURE(freshSignInAs("id_ana"));
  ASSERT_TRUE(spinUntil([&] { return !first.empty(); }));
  ASSERT_TRUE(first[0]);
  EXPECT_FALSE(fresh.asking());
  EXPECT_EQ(fresh.heldToken(), first[0]);
  // Walks up to the limit: at 479 s the token is still offered, and one second more makes 480,
  // where it no longer is. The limit itself therefore already counts as expired.
  rig.monotonic += seconds(479);
  EXPECT_EQ(fresh.heldToken(), first[0]);
  rig.monotonic += seconds(1);
  EXPECT_FALSE(fresh.heldToken()) << "480 s on, the token is no longer offered";

  // Cancelled while signing in: the caller gets none, and the sign-in that then lands is held.
  std::vector<std::optional<std::string>> third;
  fresh.token("again", [&](auto t) { third.push_back(t); });
  const size_t count = rig.pagesOpened().size() + 1;
  fresh.startSignIn();
  // The callback is fetched before the cancel, so the sign-in has been carried out at the gateway
  // and only its landing is late.
  const std::string url = rig.callbackFor(*gateway, count, "id_ana");
  fresh.cancel();
  EXPECT_EQ(third, (std::vector<std::optional<std::string>>{std::nullopt}));
  model->handleCallback(url);
  ASSERT_TRUE(spinUntil([&] { return fresh.heldToken().has_value(); }));
  // The first token expired above, so what is held now must come from the sign-in that landed
  // after the cancel.
  EXPECT_NE(fresh.heldToken(), first[0]);
  // Still one answer: the late sign-in fills the held token but does not call the cancelled caller
  // again.
  EXPECT_EQ(third.size(), 1u);
}

TEST_F(AccountActions, InvitesAnswerOneSentenceEach) {
  ASSERT_NO_FATAL_FAILURE(signedIn());
  const struct {
    const char* typed;
    const char* role;
    std::optional<Fault> fault;
    std::string note;
    bool invited;
  } cases[] = {
      {"  cy@example.test\t", "member", {},
       "Invited cy@example.test. They sign in with that address, then you approve their device here.", true},
      {"cy@example.test", "member", {}, "cy@example.test already has an invite waiting.", false},
      {"not-an-address", "member", {}, "That is not an email address PELK DRIVE can invite.", false},
      {"dee@example.test", "guest", Fault{Fault::Kind::Status, 1, "", "{}", 403},
       "Only the Owner invites an Admin. Nobody was invited.", false},
      {"dee@example.test", "member", Fault{Fault::Kind::Status, 1, "", "{}", 500},
       "dee@example.test could not be invited. Nothing changed.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    // Emptied for each row, so the count of one below is this row's alone and shows that a refusal
    // is not sent again.
    gateway->forget_requests();
    if (c.fault) gateway->set_fault("orgs/{id}/invites", *c.fault);
    // While an invite is on its way, the last one's outcome is not offered as this one's.
    EXPECT_EQ(acted([&] {
                model->invite(std::string(c.typed), std::string(c.role));
                EXPECT_FALSE(model->inviteOutcome());
              }),
              c.note);
    ASSERT_TRUE(model->inviteOutcome());
    EXPECT_EQ(*model->inviteOutcome(), (AccountModel::InviteOutcome{c.note, c.invited}));
    ASSERT_EQ(invites().size(), 1u);
    EXPECT_EQ(invites()[0].header("Authorization"), "Bearer " + session.token);
    // These roles are not admin, so no sign-in token may travel with the request.
    EXPECT_EQ(invites()[0].body.find("sign_in_token"), std::string::npos);
  }
  EXPECT_FALSE(rig.freshSignIn->asking()) << "nobody was asked to sign in again";
}

TEST_F(AccountActions, AnAdminInviteTakesAFreshSignInOnceAtMost) {
  ASSERT_NO_FATAL_FAILURE(signedIn());
  FreshSignIn& fresh = *rig.freshSignIn;
  int asked = 0;  // questions opened
  bool open = false;
  // askChanged can come more than once for one question, so only a change from closed to open is
  // counted. open remembers the state at the last signal.
  QObject::connect(&fresh, &FreshSignIn::askChanged, [&] {
    asked += fresh.asking() && !open;
    open = fresh.asking();
  });

  // None held: the gateway asks for one, the person signs in again, and the invite goes once more.
  model->invite(std::string("eve@example.test "), std::string("admin"));
  ASSERT_TRUE(spinUntil([&] { return fresh.asking(); }));
  EXPECT_EQ(fresh.titleText().toStdString(), "Sign in again to invite eve@example.test as an Admin");
  ASSERT_NO_FATAL_FAILURE(freshSignInAs("id_ana"));
  ASSERT_TRUE(spinUntil([&] { return !model->working(); }));
  EXPECT_EQ(model->note(),
            "Invited eve@example.test as an Admin. They sign in with that address, then you approve their device here.");
  ASSERT_EQ(invites().size(), 2u);
  // The first request went without a token, and the second carries exactly the one FreshSignIn now
  // holds.
  EXPECT_EQ(invites()[0].body.find("sign_in_token"), std::string::npos);
  const std::string held = *fresh.heldToken();
  EXPECT_NE(invites()[1].body.find("\"sign_in_token\":\"" + held + "\""), std::string::npos) << invites()[1].body;
  EXPECT_EQ(asked, 1);

  // Held for 300 s: sent with the first request, and nobody is asked.
  rig.monotonic += seconds(300);
  gateway->forget_requests();
  EXPECT_EQ(acted([&] { model->invite(std::string("fay@example.test"), std::string("admin")); }),
            "Invited fay@example.test as an Admin. They sign in with that address, then you approve their device here.");
  ASSERT_EQ(invites().size(), 1u);
  EXPECT_NE(invites()[0].body.find(held), std::string::npos);
  EXPECT_EQ(asked, 1);

  // Refused for want of a fresh sign-in twice: asked once, sent twice, never a third time. A
  // member's invite refused that way asks with the Admin's words too.
  rig.monotonic += seconds(480);
  gateway->forget_requests();
  // The fault answers two requests, the first and the one with the new token. A third would reach
  // the gateway's normal handling, and the count of two below would fail.
  gateway->set_fault("orgs/{id}/invites", Fault{Fault::Kind::Status, 2, "", R"({"error":"fresh_sign_in"})", 403});
  model->invite(std::string("gus@example.test"), std::string("member"));
  ASSERT_TRUE(spinUntil([&] { return fresh.asking(); }));
  EXPECT_EQ(fresh.titleText().toStdString(), "Sign in again to invite gus@example.test as an Admin");
  // Answers the question directly, without a browser. The token's value does not matter, as the
  // fault refuses the second request anyway.
  fresh.finish(std::string("a-token"));
  ASSERT_TRUE(spinUntil([&] { return !model->working(); }));
  EXPECT_EQ(model->note(), "gus@example.test wasn\u2019t invited. Inviting an Admin needs a sign-in from the last 10 minutes.");
  EXPECT_EQ(invites().size(), 2u);
  // One question for eve and one for gus; fay's invite opened none.
  EXPECT_EQ(asked, 2);

  // The person gives none: one request only.
  gateway->forget_requests();
  model->invite(std::string("hal@example.test"), std::string("admin"));
  ASSERT_TRUE(spinUntil([&] { return fresh.asking(); }));
  // Giving no token ends the action with the same sentence as a second refusal, but after a single
  // request.
  fresh.cancel();
  ASSERT_TRUE(spinUntil([&] { return !model->working(); }));
  EXPECT_EQ(model->note(), "hal@example.test wasn\u2019t invited. Inviting an Admin needs a sign-in from the last 10 minutes.");
  EXPECT_EQ(invites().size(), 1u);
}

TEST_F(AccountActions, AnInviteThatCannotReachTheGatewaySaysSo) {
  // Set before signedIn, which builds the model from the rig.
  rig.linkCap = 0;
  ASSERT_NO_FATAL_FAILURE(signedIn());
  rig.link.setDown(true);
  EXPECT_EQ(acted([&] { model->invite(std::string(" cy@example.test"), std::string("member")); }),
            "This device couldn't reach PELK DRIVE for 2 minutes, so it didn't invite cy@example.test. Nothing was sent. "
            "Check your Wi-Fi, then try again.");
  rig.link.setDown(false);
  // The gateway's own log has to agree with the sentence's "Nothing was sent". The address in that
  // sentence is the trimmed one, without the leading space typed above.
  EXPECT_TRUE(invites().empty());
}

TEST_F(AccountActions, ACreatedDriveIsAddedToThisDeviceAndOffered) {
  ASSERT_NO_FATAL_FAILURE(signedIn(true));
  std::vector<std::string> completed;
  // Typed as a plain e followed by the combining accent CC 81, with spaces before and a tab after.
  // The model trims the ends and composes the pair into the single letter C3 A9, and that form is
  // expected in the sheet, the note, the request and the daemon's list.
  model->createDrive(std::string("  Cafe\xCC\x81 Plans\t"), std::string("team"),
                     [&](const std::string& id, AccountModel::Done done) {
                       completed.push_back(id);
                       EXPECT_EQ(model->creation()->kind, DriveCreation::Kind::creating) << "the sheet finishes first";
                       // Creation moves on to created only through this call, so a completion that
                       // never made it would leave the model working.
                       done();
                     });
  // Checked straight after the call returns: creating is set before any reply can arrive.
  EXPECT_EQ(model->creation(), (DriveCreation{DriveCreation::Kind::creating, "Caf\xC3\xA9 Plans"}));
  ASSERT_TRUE(spinUntil([&] { return !model->working(); }));
  EXPECT_EQ(model->note(), "Created Caf\xC3\xA9 Plans. It appears in a moment.");
  ASSERT_EQ(completed.size(), 1u);
  EXPECT_EQ(model->creation(), (DriveCreation{DriveCreation::Kind::created, completed[0]})) << "the id, not the name";
  ASSERT_EQ(drivesMade(), 1u);
  EXPECT_NE(gateway->requests("orgs/{id}/drives")[0].body.find("\"display_name\":\"Caf\xC3\xA9 Plans\""), std::string::npos);
  // One restart offered and one refresh of the drives, both from the finishing step, so neither
  // comes twice.
  EXPECT_EQ(rig.restarts.size(), 1u);
  EXPECT_NE(rig.restarts[0][1].find("Caf\xC3\xA9 Plans"), std::string::npos) << rig.restarts[0][1];
  EXPECT_EQ(rig.refreshDrives, 1);
  const auto served = servedAfterRestart(1);
  ASSERT_EQ(served.size(), 1u);
  // The daemon serves the same id the completion was given, which ties the gateway's drive to the
  // one on this device.
  EXPECT_EQ(served[0].id, completed[0]);
  EXPECT_EQ(served[0].name, "Caf\xC3\xA9 Plans");
}

TEST_F(AccountActions, ARefusedDriveSaysWhyAndNothingReachesTheDaemon) {
  ASSERT_NO_FATAL_FAILURE(signedIn());  // no daemon: a call would fail and say so
  // Takes the name "Plans" in advance, so that its row meets a real conflict and needs no fault.
  gateway->add_drive(org, "01kq0000000000000000000009", "Plans");
  const std::string generic = "Books could not be created. Nothing changed. Try again.";
  // Each row checks two texts, as the sheet and the note are worded separately. The last row is a
  // 201 whose body has no id: without an id there is nothing to hand to the daemon, so it counts
  // as a failure despite its status.
  const struct {
    const char* name;
    std::optional<Fault> fault;
    std::string sheet;
    std::string note;
  } cases[] = {
      {"a:b", {}, "a:b wasn\u2019t created. Windows can't open a drive of that name. Nothing changed.",
       "a:b wasn\u2019t created. Windows can't open a drive of that name."},
      {"Books", Fault{Fault::Kind::Status, 1, "", "{}", 403}, "Only the Owner and Admins of Team make drives. Nothing changed.",
       "Books wasn\u2019t created: only the Owner and Admins make drives."},
      {"Plans", {}, "Team already has a drive called Plans. Pick another name. Nothing changed.",
       "Plans wasn\u2019t created: the name is taken."},
      {"Books", Fault{Fault::Kind::Status, 1, "", R"({"code":"x"})", 201}, generic,
       "Books could not be created. Nothing changed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sheet);
    if (c.fault) gateway->set_fault("orgs/{id}/drives", *c.fault);
    EXPECT_EQ(acted([&] { model->createDrive(std::string(c.name), std::string("added")); }), c.note);
    EXPECT_EQ(model->creation(), (DriveCreation{DriveCreation::Kind::failed, c.sheet}));
  }
  // A refusal must stop before the daemon step, so no restart is offered and the drives are not
  // refreshed.
  EXPECT_TRUE(rig.restarts.empty());
  EXPECT_EQ(rig.refreshDrives, 0);
}

TEST_F(AccountActions, ADriveMadeWhileTheDaemonWasDownIsAddedByTheNextCreate) {
  ASSERT_NO_FATAL_FAILURE(signedIn(true));
  // Only the daemon goes down. The gateway still answers, so the first half of creating succeeds
  // and the second fails.
  daemon->kill();
  const std::string sentence =
      "Later was made at PELK, but this device couldn't add it (PELK DRIVE isn't running on this device right now). "
      "Create it again to add it here: PELK keeps the one it made, and no second one is made.";
  EXPECT_EQ(acted([&] { model->createDrive(std::string("Later"), std::string("team")); }), sentence);
  EXPECT_EQ(model->creation(), (DriveCreation{DriveCreation::Kind::failed, sentence}));
  // The drive exists at the gateway although the action reported a failure.
  EXPECT_EQ(drivesMade(), 1u);
  EXPECT_TRUE(rig.restarts.empty());

  ASSERT_TRUE(daemon->start().ok());
  // The leading space is trimmed before the lookup, so this finds the drive kept under "Later" in
  // the same organisation.
  EXPECT_EQ(acted([&] { model->createDrive(std::string(" Later"), std::string("team")); }),
            "Created Later. It appears in a moment.");
  EXPECT_EQ(drivesMade(), 1u) << "the drive the gateway made is the one added";
  EXPECT_EQ(log.matching("was made at PELK before and not added here; adding it without making another").size(), 1u);
  // The drive served is the one the gateway made, by the id it was kept under.
  const auto made = log.matching("PELK made drive ");
  // Only the failed first attempt logs this line; the second create announces the kept drive in
  // other words.
  ASSERT_EQ(made.size(), 1u);
  const auto served = servedAfterRestart(1);
  ASSERT_EQ(served.size(), 1u);
  // The comma after the id matters: it makes the match cover the whole id and not just the
  // beginning of a longer one.
  EXPECT_NE(made[0].find("PELK made drive " + served[0].id + ","), std::string::npos) << made[0];
  EXPECT_EQ(served[0].name, "Later");
}

}  // namespace
}  // namespace pelk::app::account
