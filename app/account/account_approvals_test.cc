// Approving and declining waiting devices through the account model, signed in as the owner at
// the gateway stand-in with the built daemon (trusting this program as the application) serving
// the organisation's drive: the code as a person may type it, the key pinned before anything is
// sent, the drive key sealed to the approved device with operation 47 and its result row moving
// from sharing to the final sentence, the refusals and declines verbatim, results after a sign-out
// dropped, the waiting list read and announced, and a waiting device approved from a second model
// landing signed in.
#include <gtest/gtest.h>

#include "app/account/account_model.h"
#include "app/account/approval_code.h"
#include "app/account/daemon_hand_down.h"
#include "app/account/drive_grants.h"
#include "app/account/recipient_id.h"
#include "app/account/testing/at_standin.h"
#include "app/account/testing/keyed_daemon.h"
#include "app/account/testing/model_rig.h"
#include "app/account/testing/team_at_standin.h"
#include "app/account/testing/trust_file.h"
#include "platform/desktop/testing/log_capture.h"

namespace pelk::app::account {
namespace {

using standin::Fault;
using testing::KeyedDaemon;
using testing::ModelRig;
using testing::spinUntil;
using std::chrono::seconds;

// A device waiting in the organisation: its row at the gateway and its code.
struct Waiting {
  Approvals::Pending listed;
  std::string code;
};

class AccountApprovals : public testing::AtStandin<AccountApprovals> {
 public:
  static constexpr const char* kFolder = "account-approvals";
  static void populate() {
    ASSERT_TRUE(testing::writeTrustFile(PELKOS_DAEMON_TRUSTING_PATH, PELK_TEST_TRUST_FILE));
    testing::addAnaAndBo(*gateway);
  }

 protected:
  void setUpCase() override {
    org = testing::newTeam(*gateway);
  }
  void TearDown() override { model.reset(); }

  // Signed in as Ana, the owner; with a drive, her daemon serves the organisation's drive "Work",
  // sealed to her key.
  void signedIn(bool withDrive) {
    if (withDrive) {
      const std::string me = recipientID(*rig.keys.sealingPublicKey());
      daemon = std::make_unique<KeyedDaemon>(PELKOS_DAEMON_TRUSTING_PATH);
      work = daemon->addSealedDrive("work", {{me, *rig.keys.sealingPublicKey()}});
      ASSERT_TRUE(daemon->start().ok());
      client = std::make_unique<DaemonClient>(daemon->fleetSocket(), 30);
      ASSERT_TRUE(DaemonDriveKeys::handDown(*client, rig.keys).ok()) << daemon->log();
      ASSERT_TRUE(daemon->serves(1)) << daemon->log();
      rig.daemon = client.get();
      gateway->add_drive(org, work, "Work");
    }
    auto s = rig.storedSession(*gateway, seconds(2592000), org);
    ASSERT_TRUE(s);
    model = rig.make(gateway->base());
    model->setState(AccountState{AccountState::Session{*s}});
    model->hooks().notifyPending = [this](const Approvals::Pending& p, bool own, const std::string& orgName) {
      announced.push_back(p.id + (own ? " own " : " other ") + orgName);
    };
    model->hooks().forgetPending = [this](const std::string& id) { forgotten.push_back(id); };
    model->hooks().readFinished = [this](AccountHooks::Read read) {
      if (read == AccountHooks::Read::quietWaitingList) ++quietReads;
      if (read == AccountHooks::Read::waitingList) ++askedReads;
    };
  }
  // A device of the person waiting in the organisation, with a code that has a 0 and a 1 in it, as
  // the waiting list reads it.
  Waiting waitingDevice(const std::string& identity, const std::string& name) {
    // The quiet read the last answer started lands first: read before this device was answered,
    // it would list the device as waiting and take away the result the case is about.
    EXPECT_TRUE(spinUntil([&] { return quietReads >= answersEnded; }));
    const Key32 key = *x25519PublicOf(*x25519NewPrivate());
    ApprovalNonce nonce{};
    std::string code;
    for (uint16_t n = 0;; ++n) {
      nonce[0] = static_cast<uint8_t>(n);
      nonce[1] = static_cast<uint8_t>(n >> 8);
      code = approvalCode(recipientID(key), nonce);
      if (code.find('0') != std::string::npos && code.find('1') != std::string::npos) break;
    }
    standin::AppDevice d;
    d.identity_id = identity;
    d.name = name;
    d.public_key = base64(key);
    d.signing_key = base64(*ed25519PublicOf(*ed25519NewPrivate()));
    d.approval_nonce = base64(nonce);
    const std::string id = gateway->add_device(d);
    return {Approvals::Pending{id, name, identity == "id_ana" ? "ana@example.test" : "bo@example.test", key,
                               recipientID(key), nonce},
            code};
  }
  // The waiting list as a read that is not quiet finds it. Each answer ended starts a quiet read
  // of its own, which may end before or after this one: it is waited for too, so a list read
  // before the test's latest change cannot land on what the test does next.
  void readList() {
    const int before = askedReads;
    model->refreshPending(false);
    ASSERT_TRUE(spinUntil([&] { return askedReads > before && quietReads >= answersEnded; }));
  }
  // Waits for the action to end; answers the device's result row.
  std::optional<std::string> ended(const Approvals::Pending& p) {
    EXPECT_TRUE(spinUntil([&] { return !model->working(); }));
    ++answersEnded;
    auto it = model->results().find(p.id);
    if (it == model->results().end()) return std::nullopt;
    return it->second;
  }

  desktop::testing::LogCapture log;
  std::string org;
  std::unique_ptr<KeyedDaemon> daemon;
  std::unique_ptr<DaemonClient> client;
  std::string work;
  ModelRig rig;
  std::unique_ptr<AccountModel> model;
  std::vector<std::string> announced, forgotten;
  int askedReads = 0, quietReads = 0;  // waiting-list reads ended
  int answersEnded = 0;
};

// What a person may type for a code: lower case, a hyphen, a space and a tab, O for 0, L for 1.
std::string asTyped(const std::string& code) {
  std::string t;
  for (char c : code) t += c == '0' ? 'o' : c == '1' ? 'l' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t.substr(0, 2) + "-" + t.substr(2, 2) + " " + t.substr(4) + "\t";
}

TEST_F(AccountApprovals, TheCodeAsTypedIsPinnedBeforeItIsSentAndTheDriveIsSealedToTheDevice) {
  signedIn(true);
  const Waiting desk = waitingDevice("id_bo", "Desk");
  readList();
  ASSERT_TRUE(model->pending());
  ASSERT_EQ(model->pending()->size(), 1u);
  const Approvals::Pending listed = model->pending()->at(0);
  EXPECT_EQ(listed, desk.listed);

  // A wrong code, and a row whose listed name is not its key's: said, and nothing written or sent.
  Approvals::Pending misnamed = listed;
  misnamed.recipient = recipientID(*x25519PublicOf(*x25519NewPrivate()));
  for (const auto& [device, typed] : {std::pair{listed, std::string("ZZZZZZ")},
                                      std::pair{misnamed, approvalCode(misnamed.recipient, misnamed.nonce)}}) {
    model->approve(device, typed);
    EXPECT_EQ(model->note(), "That isn't the code on Desk. Type the six characters it shows.");
    EXPECT_FALSE(model->working());
  }
  EXPECT_FALSE(rig.vault.read(PinnedMacs::kAccount)->has_value());

  rig.link.holdAt("/approve");
  model->approve(listed, asTyped(desk.code));
  EXPECT_TRUE(model->working());
  ASSERT_TRUE(spinUntil([&] { return rig.link.held(); }));
  EXPECT_EQ(*PinnedMacs::load(rig.vault), (PinnedMacs::Pins{{listed.id, base64(listed.sealingPublic)}}));
  EXPECT_TRUE(gateway->requests("devices/{id}/approve").empty()) << "pinned before it is sent";
  rig.link.release();
  EXPECT_EQ(ended(listed), "Desk is added, and 1 drive is ready on it.");
  const auto sent = gateway->requests("devices/{id}/approve");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, R"({"code":")" + desk.code + R"(","org_id":")" + org + R"("})");
  EXPECT_TRUE(gateway->stanza(work, listed.recipient)) << "sealed by the daemon, held by the gateway";
  EXPECT_EQ(model->note(), "");
  EXPECT_EQ(model->answerSerial(), 1);
  ASSERT_FALSE(rig.results.empty());
  EXPECT_EQ(rig.results.back(), (std::pair<std::string, std::string>{"Desk is added", "Desk is added, and 1 drive is ready on it."}));
  EXPECT_EQ(log.matching("approved device " + listed.id + " in <private>: 1 shared, 0 failed").size(), 1u);

  // The row while the drives are being shared, then the final sentence: the person's own device.
  const Waiting laptop = waitingDevice("id_ana", "Laptop");
  readList();
  rig.link.holdAt("/v1/orgs/" + org + "/drives");
  model->approve(laptop.listed, laptop.code);
  ASSERT_TRUE(spinUntil([&] { return rig.link.held(); }));
  EXPECT_EQ(model->results().at(laptop.listed.id), "Laptop is added. Sharing your drives with it…");
  rig.link.release();
  EXPECT_EQ(ended(laptop.listed), "Your drives are ready on Laptop.");
}

// The pass that shares the drive keys, ending each way it can.
TEST_F(AccountApprovals, TheResultRowSaysHowSharingWent) {
  signedIn(true);
  enum class Arrange { listsFail, notListedApproved, otherKey, shared };
  const struct {
    Arrange arrange;
    const char* name;
    std::string row;
    std::string title;
  } cases[] = {
      {Arrange::listsFail, "Desk",
       "Desk is added. Its drives aren't on it yet, and your files weren't touched. This device tries again in a "
       "minute.",
       "Desk is added"},
      {Arrange::notListedApproved, "Kiosk",
       "Kiosk is added, but this device couldn't tell which drives are on it. Your files weren't touched.",
       "Kiosk is added"},
      {Arrange::otherKey, "Tablet",
       "Tablet is added, but no drives were shared with it: PELK lists it with a different key from the one its code "
       "proved. If you didn't expect that, remove it under Your devices.",
       "No drives were shared with Tablet"},
      {Arrange::shared, "Studio", "Studio is added, and 1 drive is ready on it.", "Studio is added"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Waiting w = waitingDevice("id_bo", c.name);
    gateway->clear_faults();
    if (c.arrange == Arrange::listsFail) {
      gateway->set_fault("orgs/{id}/drives", {Fault::Kind::Status, 1, "", "{}", 500});
    } else if (c.arrange == Arrange::notListedApproved) {
      // The gateway takes the approval without listing the device as approved. The approval itself
      // is the stand-in's, so the device leaves the waiting list: a waiting list that still named it
      // would take its row away (a device waiting again has no result) whenever the read the answer
      // starts landed before the row was looked at.
      gateway->set_fault("devices", {Fault::Kind::Status, 1, "", R"({"devices":[]})", 200});
    } else if (c.arrange == Arrange::otherKey) {
      const std::string listed = R"({"devices":[{"id":")" + w.listed.id + R"(","approved_in":[")" + org +
                                 R"("],"public_key":")" + base64(*x25519PublicOf(*x25519NewPrivate())) + R"("}]})";
      gateway->set_fault("devices", {Fault::Kind::Status, 1, "", listed, 200});
    }
    model->approve(w.listed, w.code);
    EXPECT_EQ(ended(w.listed), c.row);
    EXPECT_EQ(rig.results.back(), (std::pair<std::string, std::string>{c.title, c.row}));
    EXPECT_EQ(model->note(), "");
  }
}

TEST_F(AccountApprovals, RefusalsAndDeclinesSayWhatHappened) {
  signedIn(false);
  enum class Act { approve, decline };
  enum class Arrange { declinedFirst, ownDeclinedFirst, approvedFirst, declines, approveRefused, declineRefused };
  const struct {
    Act act;
    Arrange arrange;
    std::optional<std::string> row;  // with "D" for the name
    std::string note;
    std::optional<std::string> title;
  } cases[] = {
      {Act::approve, Arrange::declinedFirst, "D was declined by Bo just before you approved it, so it stays signed out of Team.",
       "", "D was declined"},
      {Act::approve, Arrange::ownDeclinedFirst,
       "D was declined by an owner or admin, so it stays signed out of Team. Ask them to add it again later.", "",
       "D was declined"},
      {Act::decline, Arrange::approvedFirst,
       "D was already added by another admin. To take it back out, choose Remove under Your devices.", "",
       "D was already added"},
      {Act::decline, Arrange::declines, "D was declined. It stays signed out of Team.", "", "D was declined"},
      {Act::approve, Arrange::approveRefused, std::nullopt,
       "D wasn't added. Nothing on either device was touched. Check the code on D and try again.", std::nullopt},
      {Act::decline, Arrange::declineRefused, std::nullopt, "D wasn't declined, and nothing was touched. Try again in a moment.",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.arrange));
    const Waiting w = waitingDevice(c.arrange == Arrange::ownDeclinedFirst ? "id_ana" : "id_bo", "D");
    gateway->clear_faults();
    const size_t notices = rig.results.size();
    const int64_t serial = model->answerSerial();
    switch (c.arrange) {
      case Arrange::declinedFirst:
        // Bo declined it at the gateway, as the answer says: a device the gateway still listed as
        // waiting would come back in the quiet read this answer starts, and a device waiting
        // again has no result, so the row would go whenever that read landed first.
        gateway->decline_device(w.listed.id, org);
        gateway->set_fault("devices/{id}/approve",
                           {Fault::Kind::Status, 1, "", R"({"reason":"already_declined","decliner":"Bo"})", 409});
        break;
      case Arrange::ownDeclinedFirst:
        gateway->decline_device(w.listed.id, org);
        break;
      case Arrange::approvedFirst:
        gateway->approve_device(w.listed.id, org);
        break;
      case Arrange::approveRefused:
        gateway->set_fault("devices/{id}/approve", {Fault::Kind::Status, 1, "", R"({"error":"no"})", 403});
        break;
      case Arrange::declineRefused:
        gateway->set_fault("devices/{id}/decline", {Fault::Kind::Status, 1, "", R"({"error":"no"})", 500});
        break;
      case Arrange::declines:
        break;
    }
    if (c.act == Act::approve) {
      model->approve(w.listed, w.code);
    } else {
      model->decline(w.listed);
    }
    EXPECT_EQ(ended(w.listed), c.row);
    EXPECT_EQ(model->note(), c.note);
    ASSERT_EQ(rig.results.size(), notices + (c.title ? 1 : 0));
    if (c.title) {
      EXPECT_EQ(rig.results.back(), (std::pair<std::string, std::string>{*c.title, *c.row}));
    }
    const bool counted = c.arrange == Arrange::declinedFirst || c.arrange == Arrange::ownDeclinedFirst;
    EXPECT_EQ(model->answerSerial(), serial + (counted ? 1 : 0));
  }
  // While the network is down the action says it waits, and carries on once it is back.
  const Waiting w = waitingDevice("id_bo", "Kiosk");
  rig.link.setDown(true);
  model->decline(w.listed);
  ASSERT_TRUE(spinUntil([&] { return model->offline().has_value(); }));
  EXPECT_EQ(model->offline(), "Waiting for the internet to come back. We'll decline Kiosk as soon as it does.");
  rig.link.setDown(false);
  EXPECT_EQ(ended(w.listed), "Kiosk was declined. It stays signed out of Team.");
  EXPECT_FALSE(model->offline());
}

TEST_F(AccountApprovals, AnswersAfterASignOutAreDropped) {
  signedIn(false);
  const Waiting w = waitingDevice("id_bo", "Desk");
  rig.link.holdAt("/v1/orgs/" + org + "/drives");
  model->approve(w.listed, w.code);
  ASSERT_TRUE(spinUntil([&] { return rig.link.held(); }));
  model->signOutHere("");
  const size_t notices = rig.results.size();
  rig.link.release();
  ASSERT_TRUE(spinUntil([&] { return !model->working(); }));
  EXPECT_EQ(log.matching("a result for device " + w.listed.id + " arrived after this device left that session; dropped")
                .size(),
            1u);
  EXPECT_EQ(log.matching("add Desk ended after this device left that session; its sentence was dropped").size(), 1u);
  EXPECT_TRUE(model->results().empty());
  EXPECT_EQ(rig.results.size(), notices);
  EXPECT_EQ(model->note(), "");
}

TEST_F(AccountApprovals, TheWaitingListIsReadAnnouncedAndForgotten) {
  signedIn(false);
  const Waiting desk = waitingDevice("id_bo", "Desk");
  const Waiting laptop = waitingDevice("id_ana", "Laptop");
  readList();
  ASSERT_TRUE(model->pending());
  EXPECT_EQ(model->pending()->size(), 2u);
  EXPECT_EQ(announced, (std::vector<std::string>{desk.listed.id + " other Team", laptop.listed.id + " own Team"}));
  EXPECT_TRUE(model->isOwnDevice(laptop.listed));
  EXPECT_FALSE(model->isOwnDevice(desk.listed));
  Approvals::Pending shouted = laptop.listed;
  shouted.email = "ANA@Example.TEST";
  EXPECT_TRUE(model->isOwnDevice(shouted)) << "the e-mail compared without regard to case";

  // A read that fails: a quiet one only logs, one that is not quiet says so, and the next good
  // read clears that sentence and no other.
  gateway->set_fault("orgs/{id}/pending-devices", {Fault::Kind::Status, 2, "", "{}", 500});
  model->setNote("Something else.");
  model->refreshPending(true);
  ASSERT_TRUE(spinUntil([&] { return !log.matching("the list shown is from the last good check").empty(); }));
  EXPECT_EQ(model->note(), "Something else.");
  readList();
  EXPECT_EQ(model->note(), "The devices waiting for approval could not be loaded. Check this device's connection.");
  EXPECT_EQ(model->pending()->size(), 2u) << "the last good list stays";
  gateway->decline_device(desk.listed.id, org);
  readList();
  EXPECT_EQ(model->note(), "");
  ASSERT_EQ(model->pending()->size(), 1u);
  EXPECT_EQ(forgotten, std::vector<std::string>{desk.listed.id});
  readList();
  EXPECT_EQ(announced.size(), 2u) << "announced once a run";
  EXPECT_EQ(forgotten.size(), 1u);

  // A read answered after a sign-out.
  rig.link.holdAnswerAt("/pending-devices");
  model->refreshPending(true);
  ASSERT_TRUE(spinUntil([&] { return rig.link.held(); }));
  model->signOutHere("");
  EXPECT_FALSE(model->pending());
  rig.link.release();
  ASSERT_TRUE(spinUntil([&] {
    return !log.matching("a waiting list read before this device left its session arrived after; dropped").empty();
  }));
  EXPECT_FALSE(model->pending());
}

// Sign in on one device at the stand-in, wait with its code, approve it by that code on another
// signed in as the owner: the first lands signed in.
TEST_F(AccountApprovals, ADeviceWaitingWithItsCodeIsApprovedFromAnotherAndSignsIn) {
  signedIn(false);
  ModelRig waitingRig;
  auto waiting = waitingRig.make(gateway->base());
  ASSERT_TRUE(waitingRig.signInAt(*waiting, *gateway, "id_bo"));
  ASSERT_TRUE(waiting->state().waiting()) << waiting->state().name() << " " << waiting->note();
  const std::string code = *waiting->state().waiting()->code;
  waiting->runPasses();
  ASSERT_TRUE(spinUntil([&] { return waiting->tick() == 1; }));

  readList();
  ASSERT_TRUE(model->pending());
  ASSERT_EQ(model->pending()->size(), 1u);
  const Approvals::Pending listed = model->pending()->at(0);
  EXPECT_EQ(listed.name, "Test Computer");
  model->approve(listed, code);
  EXPECT_EQ(ended(listed), "Test Computer is added. It gets the organization's drives as soon as they're shared with it.");

  waitingRig.clock->advance(waiting->passInterval());
  ASSERT_TRUE(spinUntil([&] { return waiting->state().session() != nullptr; })) << waiting->note();
  EXPECT_EQ(waiting->note(), "You're in. This device is approved for Team, and your drives are on their way.");
  EXPECT_EQ(waiting->state().session()->orgID, org);
  waiting.reset();
}

}  // namespace
}  // namespace pelk::app::account
