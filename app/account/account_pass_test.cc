// The account pass against the gateway stand-in and the built daemon (built to trust this test
// program as the application, through a trust file the suite writes): renewal in the session's
// last week and its hand-over, the ran-out sign-out, shared drives adopted with operation 48, drive
// keys sealed with operation 47 to the devices approved here, and a locked keyring that keeps
// the device signed in.
#include <gtest/gtest.h>


#include "app/account/account_model.h"
#include "app/account/daemon_hand_down.h"
#include "app/account/drive_grants.h"
#include "app/account/recipient_id.h"
#include "app/account/testing/at_standin.h"
#include "app/account/testing/keyed_daemon.h"
#include "app/account/testing/model_rig.h"
#include "app/spine/daemon/testing/recording_requester.h"
#include "app/account/testing/scripted_requester.h"
#include "app/account/testing/trust_file.h"
#include "platform/desktop/testing/log_capture.h"

namespace pelk::app::account {
namespace {

using testing::KeyedDaemon;
using testing::ModelRig;
using testing::spinUntil;
using std::chrono::seconds;

constexpr const char* kOrg = "org-team";

// An organisation named Team of its own for a case, Ana its owner, so drives of other cases do
// not show in its lists.
std::string teamOfOwn(standin::Standin& gateway) {
  static int made = 0;
  const std::string id = "org-team-" + std::to_string(++made);
  gateway.add_org(id, "Team");
  gateway.add_member(id, "id_ana", "owner");
  return id;
}

Key32 keyOf(uint8_t fill) {
  Key32 k{};
  k.fill(fill);
  return k;
}

// One device of Ana's at the stand-in with the rig's keys, approved in the organisation, and its
// session, stored in the rig's vault ending `left` from the rig's clock.
SignedIn enrolledSession(standin::Standin& gateway, ModelRig& rig, seconds left, const std::string& org = kOrg) {
  auto s = rig.storedSession(gateway, left, org);
  EXPECT_TRUE(s);
  return s ? *s : SignedIn();
}

uint64_t handovers(const DaemonClient& client) {
  auto count = client.request(DaemonOp::signIn, {});
  if (!count.ok() || count->size() != 8) return UINT64_MAX;
  uint64_t n = 0;
  for (uint8_t b : *count) n = (n << 8) | b;
  return n;
}

class AccountPass : public testing::AtStandin<AccountPass> {
 public:
  static constexpr const char* kFolder = "account-pass";
  static void populate() {
    ASSERT_TRUE(testing::writeTrustFile(PELKOS_DAEMON_TRUSTING_PATH, PELK_TEST_TRUST_FILE));
    gateway->add_person({"id_ana", "ana@example.test", std::string("Ana"), {}, {}, {}, {}});
    gateway->add_org(kOrg, "Team");
    gateway->add_member(kOrg, "id_ana", "owner");
  }

 protected:

  // Runs the loop's first pass.
  bool firstPass(AccountModel& model) {
    model.runPasses();
    return spinUntil([&] { return model.tick() == 1; });
  }

  desktop::testing::LogCapture log;
};

TEST_F(AccountPass, RenewsInTheLastWeekAndHandsTheNewSessionToTheDaemon) {
  struct Case {
    seconds left;
    bool renews;
  };
  const Case cases[] = {{seconds(604799), true}, {seconds(604800), false}, {seconds(-60), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left.count());
    desktop::testing::LogCapture log;  // this case's lines
    KeyedDaemon daemon(PELKOS_DAEMON_TRUSTING_PATH);
    ASSERT_TRUE(daemon.start().ok());
    DaemonClient client(daemon.fleetSocket(), 30);
    ModelRig rig;
    rig.daemon = &client;
    const SignedIn stored = enrolledSession(*gateway, rig, c.left);
    gateway->forget_requests();
    auto model = rig.make(gateway->base());
    ASSERT_TRUE(firstPass(*model));
    ASSERT_TRUE(model->state().session()) << model->note();
    const SignedIn now = *model->state().session();
    const auto kept = SignedIn::load(rig.vault);
    ASSERT_TRUE(kept);
    EXPECT_EQ(gateway->requests("devices/{id}/challenge").size(), c.renews ? 1u : 0u);
    EXPECT_EQ(handovers(client), 1u) << "handed once: forced after a renewal, else after the probe found none";
    if (c.renews) {
      EXPECT_NE(now.token, stored.token);
      EXPECT_EQ(kept->token, now.token);
      EXPECT_EQ(gateway->app_sessions(stored.deviceID).size(), 2u);
      EXPECT_GT(now.expiresAt, stored.expiresAt);
      EXPECT_EQ(log.matching("renewed this Mac's session; it now runs to").size(), 1u);
    } else {
      EXPECT_EQ(now.token, stored.token);
      EXPECT_EQ(kept->token, stored.token);
    }
    EXPECT_EQ(log.matching("handed this Mac's session to the drives").size(), 1u);
    model->stopPasses();
  }
}

TEST_F(AccountPass, A401ChallengeSignsOutAndA500ChangesNothing) {
  {
    ModelRig rig;
    const SignedIn stored = enrolledSession(*gateway, rig, seconds(100));
    gateway->set_fault("devices/{id}/challenge", {standin::Fault::Kind::Status, 1, "", R"({"error":"no"})", 500});
    auto model = rig.make(gateway->base());
    ASSERT_TRUE(firstPass(*model));
    ASSERT_TRUE(model->state().session());
    EXPECT_EQ(model->state().session()->token, stored.token);
    EXPECT_EQ(SignedIn::load(rig.vault)->token, stored.token);
    EXPECT_EQ(model->note(), "");
    EXPECT_EQ(log.matching("could not renew this Mac's session").size(), 1u);
    model->stopPasses();
  }
  {
    ModelRig rig;
    enrolledSession(*gateway, rig, seconds(100));
    gateway->set_fault("devices/{id}/challenge", {standin::Fault::Kind::Status, 1, "", R"({"error":"no"})", 401});
    auto model = rig.make(gateway->base());
    ASSERT_TRUE(firstPass(*model));
    EXPECT_TRUE(model->state().signedOut());
    EXPECT_EQ(model->note(),
              "Your sign-in has run out, so this device stopped where it was. Sign in again to carry on.");
    EXPECT_FALSE(rig.vault.read(kSignedInAccount)->has_value());
    EXPECT_FALSE(model->sessionEnded());
    model->stopPasses();
  }
}

TEST_F(AccountPass, TheFirstPassAdoptsTheDrivesSharedWithThisDevice) {
  KeyedDaemon daemon(PELKOS_DAEMON_TRUSTING_PATH);
  ASSERT_TRUE(daemon.start().ok());
  DaemonClient client(daemon.fleetSocket(), 30);
  ModelRig rig;
  rig.daemon = &client;
  const std::string org = teamOfOwn(*gateway);
  const SignedIn stored = enrolledSession(*gateway, rig, seconds(2592000), org);
  const std::string me = recipientID(*rig.keys.sealingPublicKey());
  const std::string a = daemon.newDriveID(), b = daemon.newDriveID();
  gateway->add_drive(org, a, "A");
  gateway->add_drive(org, b, "B");
  gateway->add_stanza(a, me, KeyedDaemon::sealedStanza(a, me, *rig.keys.sealingPublicKey()));
  gateway->add_stanza(b, me, KeyedDaemon::sealedStanza(b, me, *rig.keys.sealingPublicKey()));
  auto model = rig.make(gateway->base());
  ASSERT_TRUE(firstPass(*model));
  EXPECT_EQ(model->note(), "Added A, B from Team. It appears in a moment.") << daemon.log();
  ASSERT_EQ(rig.restarts.size(), 1u);
  EXPECT_EQ(rig.restarts[0][0], "Show A, B now");
  EXPECT_EQ(rig.refreshDrives, 1);
  EXPECT_EQ(log.matching("received 2 drive(s) from the team").size(), 1u);
  // The daemon serves them from its next start, once this device hands down its key.
  ASSERT_TRUE(daemon.restart().ok());
  auto handed = DaemonDriveKeys::handDown(client, rig.keys);
  ASSERT_TRUE(handed.ok()) << handed.error().description();
  EXPECT_EQ(handed->mounted, 2);
  EXPECT_TRUE(daemon.serves(2)) << daemon.log();
  model->stopPasses();
  EXPECT_EQ(stored.orgName, "Team");
}

TEST_F(AccountPass, ADriveTheDaemonRefusesIsNamedWithItsReasonTrimmed) {
  testing::ScriptedRequester daemon;
  daemon.answer(Bytes{0, 0, 0, 0, 0, 0, 0, 1});                      // the probe: a session is held
  daemon.answer(Err(DaemonError{DaemonError::notConnected}));          // its drive list
  daemon.answer(Err(DaemonError{DaemonError::notConnected}));          // the drives waiting on a key
  daemon.answer(Err(DaemonError{DaemonError::daemonError, " full.\n"}));  // adding X
  ModelRig rig;
  rig.daemon = &daemon;
  const std::string org = teamOfOwn(*gateway);
  enrolledSession(*gateway, rig, seconds(2592000), org);
  const std::string me = recipientID(*rig.keys.sealingPublicKey());
  const std::string x = "01kq0000000000000000000xx1";
  gateway->add_drive(org, x, "X");
  gateway->add_stanza(x, me, "-> x25519 " + me + " 00\n00\n");
  auto model = rig.make(gateway->base());
  ASSERT_TRUE(firstPass(*model));
  EXPECT_EQ(model->note(), "Couldn't add X to this device: full. Your files weren't touched.");
  EXPECT_EQ(log.matching("could not check for drives shared with this Mac").size(), 1u);
  model->stopPasses();
}

TEST_F(AccountPass, DriveKeysAreSealedToTheDevicesApprovedHereWhoseKeyStillMatches) {
  KeyedDaemon daemon(PELKOS_DAEMON_TRUSTING_PATH);
  ModelRig rig;
  const std::string me = recipientID(*rig.keys.sealingPublicKey());
  const std::string work = daemon.addSealedDrive("work", {{me, *rig.keys.sealingPublicKey()}});
  const std::string old = daemon.addSealedDrive("old", {{me, *rig.keys.sealingPublicKey()}});
  ASSERT_TRUE(daemon.start().ok());
  DaemonClient client(daemon.fleetSocket(), 30);
  ASSERT_TRUE(DaemonDriveKeys::handDown(client, rig.keys).ok()) << daemon.log();
  ASSERT_TRUE(daemon.serves(2)) << daemon.log();
  app::testing::RecordingRequester recorded(client);
  rig.daemon = &recorded;
  const std::string org = teamOfOwn(*gateway);
  const SignedIn record = enrolledSession(*gateway, rig, seconds(2592000), org);
  gateway->add_drive(org, work, "Work");
  gateway->add_drive(org, old, "", "team", 1);

  // Two devices approved here: one listed with the key pinned, one with another key.
  auto listed = [&](const Key32& key) {
    standin::AppDevice d;
    d.identity_id = "id_ana";
    d.name = "Other";
    d.public_key = base64(key);
    d.signing_key = base64(keyOf(9));
    d.approved_in = {org};
    return gateway->add_device(d);
  };
  const std::string matching = listed(keyOf(1)), changed = listed(keyOf(3));
  ASSERT_TRUE(PinnedMacs::pin(rig.vault, matching, keyOf(1)).ok());
  ASSERT_TRUE(PinnedMacs::pin(rig.vault, changed, keyOf(2)).ok());
  auto model = rig.make(gateway->base());

  auto first = testing::awaitResult<std::optional<AccountModel::Grants>>(
      [&](auto done) { model->shareDriveKeys(record, done); });
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((*first)->at(matching), (AccountGrant{1, 0, {"A drive"}, false}));
  EXPECT_EQ((*first)->at(changed), (AccountGrant{0, 0, {}, true}));
  EXPECT_TRUE(gateway->stanza(work, recipientID(keyOf(1)))) << "sealed by the daemon, held by the gateway";
  EXPECT_FALSE(gateway->stanza(work, recipientID(keyOf(3))));
  EXPECT_EQ(recorded.sent(DaemonOp::grant, false).size(), 2u);
  EXPECT_EQ(log.matching("Mac " + changed + " reports a different key than the one verified here").size(), 1u);
  EXPECT_EQ(log.matching("drive " + old + " stays on the device that made it").size(), 1u);

  // Nothing new: no seal, no entry for that device.
  auto second = testing::awaitResult<std::optional<AccountModel::Grants>>(
      [&](auto done) { model->shareDriveKeys(record, done); });
  ASSERT_TRUE(second && *second);
  EXPECT_FALSE((*second)->contains(matching));
  EXPECT_EQ(recorded.sent(DaemonOp::grant, false).size(), 2u);

  // A pin list that does not read: said once per description, then once that it reads again.
  ASSERT_TRUE(rig.vault.write("not json", PinnedMacs::kAccount).ok());
  for (int i = 0; i < 2; ++i) {
    auto none = testing::awaitResult<std::optional<AccountModel::Grants>>(
        [&](auto done) { model->shareDriveKeys(record, done); });
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
  }
  EXPECT_EQ(log.matching("could not read the Macs approved here").size(), 1u);
  ASSERT_TRUE(rig.vault.write("{}", PinnedMacs::kAccount).ok());
  auto again = testing::awaitResult<std::optional<AccountModel::Grants>>(
      [&](auto done) { model->shareDriveKeys(record, done); });
  ASSERT_TRUE(again && *again);
  EXPECT_TRUE((*again)->empty());
  EXPECT_EQ(log.matching("the Macs approved here can be read again").size(), 1u);
}

// Destroying the model, as a quit does, with its work in flight: a sign-in's call waiting for the
// network, and the pass's call for the organisation's drives held at the gateway on its way from
// the drive thread. The destructor cancels both and returns once they have ended: nothing is left
// inside the link, the held call never reaches the gateway, and no hook runs afterwards.
TEST_F(AccountPass, DestroyingTheModelEndsTheWorkItStarted) {
  const std::string org = teamOfOwn(*gateway);
  for (const bool signingIn : {true, false}) {
    SCOPED_TRACE(signingIn ? "a sign-in waiting for the network" : "the pass's drive work held at the gateway");
    ModelRig rig;
    auto model = rig.make(gateway->base());
    if (signingIn) {
      rig.link.setDown(true);
      model->signIn(std::optional<std::string>());
      ASSERT_TRUE(spinUntil([&] { return rig.link.waiting(); }));
    } else {
      enrolledSession(*gateway, rig, seconds(2592000), org);
      gateway->forget_requests();
      rig.link.holdAt("/v1/orgs/" + org + "/drives");
      model->runPasses();
      ASSERT_TRUE(spinUntil([&] { return rig.link.held(); }));
    }
    const int refreshes = rig.refreshDevices, changes = rig.sessionEndedChanges;
    model.reset();
    EXPECT_EQ(rig.link.inside(), 0) << "a call outlived the model";
    EXPECT_TRUE(gateway->requests("orgs/{id}/drives").empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.refreshDevices, refreshes);
    EXPECT_EQ(rig.sessionEndedChanges, changes);
    rig.link.setDown(false);
  }
}

// A keyring that locks while signed in: the pass keeps the session and says so once per distinct
// failure, then once that it reads again. The keychain answers what the Secret Service layer
// answers for a locked collection (its own tests hold that on a real keyring).
TEST_F(AccountPass, ALockedKeyringKeepsTheDeviceSignedIn) {
  desktop::testing::LogCapture log;
  ModelRig rig;
  const std::string org = teamOfOwn(*gateway);
  enrolledSession(*gateway, rig, seconds(2592000), org);
  auto model = rig.make(gateway->base());
  ASSERT_TRUE(firstPass(*model));
  ASSERT_TRUE(model->state().session());

  rig.keychain->copy_status = desktop::kKeychainInteractionNotAllowed;
  for (int64_t pass = 2; pass <= 3; ++pass) {
    rig.clock->advance(20);
    ASSERT_TRUE(spinUntil([&] { return model->tick() == pass; }));
    EXPECT_TRUE(model->state().session());
  }
  EXPECT_EQ(log.matching("could not read this Mac's stored session").size(), 1u) << "once per distinct failure";
  EXPECT_EQ(model->note(), "");

  rig.keychain->copy_status.reset();
  rig.clock->advance(20);
  ASSERT_TRUE(spinUntil([&] { return model->tick() == 4; }));
  EXPECT_TRUE(model->state().session());
  EXPECT_EQ(log.matching("stored session can be read again").size(), 1u);
  model->stopPasses();
}

// A session restored at launch holds the role it was stored with; the role the gateway gives now
// reaches the session and the stored record once the first pass has run, renewed or not, and a
// list that does not load leaves the stored role as it was.
TEST_F(AccountPass, ARestoredSessionTakesTheRoleTheGatewayGivesNow) {
  const struct {
    const char* name;
    seconds left;
    const char* roleNow;  // Ana's at the stand-in when the program starts again
    bool listFails;
    const char* shown;
  } cases[] = {
      {"changed to member", seconds(2592000), "member", false, "member"},
      {"changed while the session is renewed", seconds(-60), "admin", false, "admin"},
      {"unchanged", seconds(2592000), "owner", false, "owner"},
      {"the list does not load", seconds(2592000), "member", true, "owner"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    desktop::testing::LogCapture log;
    ModelRig rig;
    const std::string org = teamOfOwn(*gateway);
    const SignedIn stored = enrolledSession(*gateway, rig, c.left, org);
    ASSERT_EQ(stored.role, "owner");
    gateway->add_member(org, "id_ana", c.roleNow);
    gateway->forget_requests();
    if (c.listFails) gateway->set_fault("orgs", standin::Fault{standin::Fault::Kind::Status, 1, "", "{}", 500});
    int reads = 0;
    auto model = rig.make(gateway->base());
    model->hooks().readFinished = [&](AccountHooks::Read read) { reads += read == AccountHooks::Read::organisations; };
    int roleChanges = 0;
    QObject::connect(model.get(), &AccountModel::stateChanged, [&] {
      if (const SignedIn* s = model->state().session(); s && s->role != "owner") ++roleChanges;
    });
    ASSERT_TRUE(firstPass(*model));
    ASSERT_TRUE(spinUntil([&] { return reads == 1; }));
    ASSERT_TRUE(model->state().session()) << model->note();
    EXPECT_EQ(model->state().session()->role, c.shown);
    const auto kept = SignedIn::load(rig.vault);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->role, c.shown) << "the next launch starts from the stored record";
    EXPECT_EQ(kept->token, model->state().session()->token);
    if (c.left < seconds(0)) {
      EXPECT_NE(kept->token, stored.token) << "renewed first, so the read went with a good token";
    }
    EXPECT_EQ(roleChanges, std::string(c.shown) == "owner" ? 0 : 1);
    for (const auto& r : gateway->requests("orgs")) {
      if (r.method == "GET") {
        EXPECT_EQ(r.header("Authorization"), "Bearer " + model->state().session()->token);
      }
    }
    model->stopPasses();
    model->hooks().readFinished = nullptr;
    gateway->clear_faults();
  }
}

}  // namespace
}  // namespace pelk::app::account
