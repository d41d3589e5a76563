// From sign-in to shared drives at the gateway stand-in, with two real daemons built to hold their
// peers to a trust file that lists them and this test program as the application: a device opens
// once its organisation approves it, a second device of the same person waits with its code, the
// first approves it by that code, pins its key and shares the organisation's drive through its
// daemon, and the second opens, adopts the drive and has its daemon serve it. A daemon that holds
// nobody to a trust file refuses the same sealing with its own sentence.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QObject>

#include <climits>
#include <filesystem>
#include <memory>

#include "app/account/approval_code.h"
#include "app/account/approvals.h"
#include "app/account/daemon_hand_down.h"
#include "app/account/drive_grants.h"
#include "app/account/internet_date.h"
#include "app/account/recipient_id.h"
#include "app/account/sign_in_flow.h"
#include "app/account/testing/keyed_daemon.h"
#include "app/account/testing/memory_keychain.h"
#include "app/account/testing/print_errors.h"
#include "app/account/testing/qt_loop.h"
#include "app/account/testing/trust_file.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::app::account {
namespace {

using testing::awaitResult;
using testing::KeyedDaemon;
using testing::MemoryKeychain;
using Step = SignInFlow::Step;

const char* kOrg = "org-acme";

void writeTrustFile() { ASSERT_TRUE(testing::writeTrustFile(PELKOS_DAEMON_TRUSTING_PATH, PELK_TEST_TRUST_FILE)); }

// One device: its keys in a keychain of its own, its vault, and its daemon.
struct Device {
  explicit Device(const char* daemonPath) : daemon(daemonPath) {}
  std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
  DeviceIdentity identity{KeychainStore(keychain)};
  KeychainSecrets vault{keychain};
  KeyedDaemon daemon;
  DaemonClient client{daemon.fleetSocket(), 30};
  std::string recipient() { return recipientID(*identity.sealingPublicKey()); }
};

class FlowsAtTheStandin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { writeTrustFile(); }

  void SetUp() override {
    testing::guiApp();
    std::string why;
    gateway = standin::Standin::start_in(dir.path(), &why);
    ASSERT_TRUE(gateway) << why;
    gateway->add_person({"id_ana", "ana@example.test", std::string("Ana Lima"), std::string("https://pics.test/ana.png"),
                         std::nullopt, std::nullopt, std::string("ws_ana")});
    gateway->add_org(kOrg, "Acme");
    gateway->add_member(kOrg, "id_ana", "owner");
  }

  AccountSend sender(const std::string& token) {
    return accountSender(AccountSide{&context, GatewayRetry::Link::live(), {}, {}}, gateway->base(), token);
  }

  SignInFlow::StepResult signIn(Device& device, const std::string& token, std::optional<std::string> deviceID) {
    SignInFlow::Inputs in;
    in.identity = {token, "id_ana", "ana@example.test", std::string("ws_ana")};
    in.gateway = gateway->base();
    in.deviceName = "Computer";
    in.device = device.identity;
    in.mayEnrol = !deviceID;
    in.deviceID = std::move(deviceID);
    auto got = awaitResult<SignInFlow::StepResult>([&](auto done) { SignInFlow::next(in, sender(token), done); });
    EXPECT_TRUE(got);
    return got ? std::move(*got) : SignInFlow::StepResult(Err(AccountFlowError(SignInError{SignInError::Bare::timedOut})));
  }

  GatewayCallResult call(const ControlPlane::Call& c, const std::string& token) {
    auto got = awaitResult<GatewayCallResult>([&](auto done) { sender(token)(c, done); });
    EXPECT_TRUE(got);
    return got ? std::move(*got) : GatewayCallResult(Err(GatewayCallError(SignInError{SignInError::Bare::timedOut})));
  }

  pelk::testing::TempDir dir{"flows"};
  std::unique_ptr<standin::Standin> gateway;
  QObject context;
};

TEST_F(FlowsAtTheStandin, FromSignInToADriveServedOnASecondDevice) {
  Device a(PELKOS_DAEMON_TRUSTING_PATH), b(PELKOS_DAEMON_TRUSTING_PATH);
  const std::string token = gateway->sign_in_token("id_ana");

  // A fresh device enrols and waits; once the organisation approves it, it opens.
  auto first = signIn(a, token, std::nullopt);
  ASSERT_TRUE(first.ok()) << describe(first.error());
  const auto* waitingA = std::get_if<Step::Waiting>(&first->value);
  ASSERT_TRUE(waitingA);
  gateway->approve_device(waitingA->deviceID, kOrg);
  auto opened = signIn(a, token, waitingA->deviceID);
  ASSERT_TRUE(opened.ok()) << describe(opened.error());
  const SignedIn signedIn = std::get<Step::Opened>(opened->value).signedIn;
  const auto sessions = gateway->app_sessions(waitingA->deviceID);
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(signedIn.gateway, gateway->base());
  EXPECT_EQ(signedIn.identityID, "id_ana");
  EXPECT_EQ(signedIn.email, "ana@example.test");
  EXPECT_EQ(signedIn.deviceID, waitingA->deviceID);
  EXPECT_EQ(signedIn.orgID, kOrg);
  EXPECT_EQ(signedIn.orgName, "Acme");
  EXPECT_EQ(signedIn.role, "owner");
  EXPECT_EQ(signedIn.token, sessions[0].token);
  EXPECT_EQ(signedIn.sessionID, sessions[0].id);
  EXPECT_EQ(signedIn.expiresAt, readInternetDate(sessions[0].expires_at));
  EXPECT_NE(sessions[0].expires_at.find('.'), std::string::npos) << "the stand-in writes a fraction";
  EXPECT_EQ(signedIn.name, "Ana Lima");
  EXPECT_EQ(signedIn.picture, "https://pics.test/ana.png");
  EXPECT_EQ(signedIn.webSession, "ws_ana");

  // The second device of the same person waits with the code of its own key and nonce.
  auto second = signIn(b, token, std::nullopt);
  ASSERT_TRUE(second.ok()) << describe(second.error());
  const auto waitingB = std::get<Step::Waiting>(second->value);
  auto listedB = gateway->app_device(waitingB.deviceID);
  ASSERT_TRUE(listedB);
  auto nonceB = approvalNonce(listedB->approval_nonce);
  ASSERT_TRUE(nonceB);
  ASSERT_TRUE(waitingB.code);
  EXPECT_EQ(*waitingB.code, approvalCode(b.recipient(), *nonceB));

  // The first device reads it from the waiting list and approves it by the typed code.
  auto pending = call(Approvals::pendingDevicesCall(kOrg), signedIn.token);
  ASSERT_TRUE(pending.ok());
  auto list = Approvals::readPendingDevices(pending->body);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->shown.size(), 1u);
  EXPECT_EQ(list->shown[0].id, waitingB.deviceID);
  std::string typed = *waitingB.code;
  for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  typed.insert(3, "-");
  auto approved = awaitResult<Approvals::Approved>([&](auto done) {
    Approvals::approve(list->shown[0], typed, kOrg, a.vault, sender(signedIn.token), done);
  });
  ASSERT_TRUE(approved);
  EXPECT_EQ(approved->kind, Approvals::Approved::Kind::added) << approved->status << approved->body;
  auto pins = PinnedMacs::load(a.vault);
  ASSERT_TRUE(pins.ok());
  EXPECT_EQ(pins->at(waitingB.deviceID), base64(*b.identity.sealingPublicKey()));

  // The first device's daemon holds the organisation's drive, sealed to it.
  const std::string drive = a.daemon.addSealedDrive("photos", {{a.recipient(), *a.identity.sealingPublicKey()}});
  gateway->add_drive(kOrg, drive, "Photos");
  ASSERT_TRUE(a.daemon.start().ok());
  auto handed = DaemonDriveKeys::handDown(a.client, a.identity);
  ASSERT_TRUE(handed.ok()) << handed.error().description() << a.daemon.log();
  ASSERT_TRUE(a.daemon.serves(1)) << a.daemon.log();

  // It shares the drive with the approved device: sealed by its daemon, posted to the gateway.
  auto devices = call(ControlPlane::Call{"GET", "/v1/devices", {}}, signedIn.token);
  ASSERT_TRUE(devices.ok());
  auto chosen = DriveGrants::recipients(nlohmann::json::parse(devices->body)["devices"], kOrg, signedIn.deviceID, *pins);
  ASSERT_EQ(chosen.recipients.size(), 1u);
  EXPECT_EQ(chosen.recipients[0].recipient, b.recipient());
  auto failures = awaitResult<std::vector<DriveGrants::GrantFailure>>([&](auto done) {
    DriveGrants::grant(chosen.recipients[0], {drive}, DriveGrants::daemonCall(&a.client, DaemonOp::grant),
                       sender(signedIn.token), done);
  });
  ASSERT_TRUE(failures);
  EXPECT_TRUE(failures->empty()) << failures->front().reason << a.daemon.log();
  EXPECT_TRUE(gateway->stanza(drive, b.recipient()));

  // The second device opens, adopts the drive and, from its daemon's next start, serves it.
  auto openedB = signIn(b, token, waitingB.deviceID);
  ASSERT_TRUE(openedB.ok()) << describe(openedB.error());
  const SignedIn signedInB = std::get<Step::Opened>(openedB->value).signedIn;
  ASSERT_TRUE(b.daemon.start().ok());
  auto adopted = awaitResult<DriveGrants::AdoptResult>([&](auto done) {
    DriveGrants::adopt(kOrg, {}, DriveGrants::daemonCall(&b.client, DaemonOp::addDrive), sender(signedInB.token), done);
  });
  ASSERT_TRUE(adopted && adopted->ok()) << b.daemon.log();
  EXPECT_EQ(**adopted, (DriveGrants::Adopted{{"Photos"}, {}}));
  ASSERT_TRUE(b.daemon.restart().ok());
  auto handedB = DaemonDriveKeys::handDown(b.client, b.identity);
  ASSERT_TRUE(handedB.ok()) << handedB.error().description() << b.daemon.log();
  EXPECT_EQ(handedB->mounted, 1);
  EXPECT_TRUE(b.daemon.serves(1)) << b.daemon.log();
}

TEST_F(FlowsAtTheStandin, ADaemonThatTrustsNobodyRefusesToSeal) {
  Device plain(PELKOS_DAEMON_PATH);
  ASSERT_TRUE(plain.daemon.start().ok());
  Key32 other{};
  other.fill(7);
  gateway->add_drive(kOrg, "01kq0000000000000000000001", "Photos");
  auto failures = awaitResult<std::vector<DriveGrants::GrantFailure>>([&](auto done) {
    DriveGrants::grant({"dev-x", recipientID(other), other}, {"01kq0000000000000000000001"},
                       DriveGrants::daemonCall(&plain.client, DaemonOp::grant), sender(gateway->sign_in_token("id_ana")),
                       done);
  });
  ASSERT_TRUE(failures);
  EXPECT_EQ(*failures, (std::vector<DriveGrants::GrantFailure>{
                           {"01kq0000000000000000000001",
                            "only the PELK Drive app may seal a drive key or add a drive; this process is not it"}}));
  auto added = DriveGrants::daemonCall(&plain.client, DaemonOp::addDrive)(
      DriveGrants::addDriveBody("01kq0000000000000000000001", "Photos", "-> x25519 s"));
  ASSERT_FALSE(added.ok());
  EXPECT_EQ(added.error().text, "only the PELK Drive app may seal a drive key or add a drive; this process is not it");
  EXPECT_TRUE(gateway->requests("drives/{id}/key").empty()) << "nothing was posted";
}

}  // namespace
}  // namespace pelk::app::account
