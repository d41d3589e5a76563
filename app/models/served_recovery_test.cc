// Recovering with a Recovery Kit key against the built pelkos-daemon (built to trust this program
// as the application, since only the application may open drives with a recovery key), over drive
// folders whose key envelopes the daemon's own envelope code sealed, and this device's keys in an
// in-memory keychain.
#include <gtest/gtest.h>

#include <memory>

#include "app/account/daemon_hand_down.h"
#include "app/account/recipient_id.h"
#include "app/account/testing/keyed_daemon.h"
#include "app/account/testing/memory_keychain.h"
#include "app/account/testing/trust_file.h"
#include "app/models/recover_drives.h"
#include "app/models/testing/recovery_kit.h"
#include "app/spine/daemon/key_waiting_records.h"
#include "app/spine/daemon/testing/recording_requester.h"
#include "daemon/core/sealing/envelope/envelope.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "testing/x25519_pair.h"

namespace pelk::app::models {
namespace {

using account::testing::KeyedDaemon;
using account::testing::MemoryKeychain;
using app::testing::RecordingRequester;
using DR = DriveRecovery::Refusal;

std::string errorOf(const Result<DriveRecovery::Outcome, RecoveryError>& r) {
  if (r.ok()) return "(opened)";
  if (const auto* k = std::get_if<RecoveryKey::Refusal>(&r.error())) return k->errorDescription();
  const DR& d = std::get<DR>(r.error());
  if (const auto* f = std::get_if<DR::Failed>(&d.value)) return "failed: " + f->reason;
  return d.sentence();
}

class ServedRecovery : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(account::testing::writeTrustFile(PELKOS_DAEMON_TRUSTING_PATH, PELK_TEST_TRUST_FILE));
  }

  void SetUp() override {
    auto made = identity.sealingPublicKey();
    ASSERT_TRUE(made.ok());
    device = account::recipientID(*made);
    auto key = RecoveryKey::parse(typed);
    ASSERT_TRUE(key.ok());
    publics = key->publics();
    agreementKey = key->agreementKey();
  }

  // The kit key as a drive's envelope names it: its recovery recipient and X25519 public key.
  std::pair<std::string, KeyedDaemon::Key> kitStanza() const {
    return {DriveRecovery::recoveryRecipient(publics.keyID), publics.x25519};
  }

  envelope::Envelope envelopeOf(const std::string& folder) {
    auto text = platform::read_file(daemon.root(folder) + "/key.envelope");
    EXPECT_TRUE(text.ok());
    auto parsed = envelope::Envelope::parse(text.ok() ? *text : "");
    EXPECT_TRUE(parsed.ok());
    return parsed.ok() ? *parsed : envelope::Envelope("");
  }

  // Neither the key as typed, its secret, its private keys nor an agreement made with it, in any
  // form a log line could hold them.
  void expectNoSecretLogged(const std::vector<std::vector<uint8_t>>& secrets) {
    const std::string log = daemon.log();
    EXPECT_EQ(log.find(typed), std::string::npos);
    for (const auto& secret : secrets) {
      std::string hex = platform::to_hex(secret);
      std::string upper = hex;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      for (const std::string& form : {std::string(secret.begin(), secret.end()), hex, upper, account::base64(secret)}) {
        EXPECT_EQ(log.find(form), std::string::npos) << "the daemon's log holds a secret";
      }
    }
  }

  std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
  account::DeviceIdentity identity{account::KeychainStore(keychain)};
  std::string device;
  std::array<uint8_t, 16> secret = testing::secretOf(0x5a);
  std::string typed = testing::kitKey(secret);
  RecoveryKey::Publics publics;
  SecretKey32 agreementKey;
  KeyedDaemon daemon{PELKOS_DAEMON_TRUSTING_PATH};
  DaemonClient fleet{daemon.fleetSocket(), 30};
  RecordingRequester recorded{fleet};
};

TEST_F(ServedRecovery, OpensTheDriveSealedToTheKitAndSealsItToThisDevice) {
  pelk::testing::X25519Pair otherMac;
  const std::string other = account::recipientID(otherMac.public_key());
  const std::string kitDrive = daemon.addSealedDrive("kit", {{other, otherMac.public_key()}, kitStanza()});
  daemon.addSealedDrive("elsewhere", {{other, otherMac.public_key()}});
  ASSERT_TRUE(daemon.start().ok()) << daemon.log();

  // A key of another organisation: its groups and whole-key check pass, and it opens nothing.
  const std::string stranger = testing::kitKey(testing::secretOf(0xc3));
  auto refused = DaemonDriveKeys::recover(stranger, recorded, identity);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), RecoveryError{DR{DR::OpensNoDrive{}}}) << errorOf(refused);
  EXPECT_TRUE(recorded.sent(DaemonOp::recover, false).empty());

  auto opened = DaemonDriveKeys::recover(typed, recorded, identity);
  ASSERT_TRUE(opened.ok()) << errorOf(opened) << daemon.log();
  EXPECT_EQ(*opened, (DriveRecovery::Outcome{1, 1}));

  // The drive serves its socket, and its envelope now names this device too.
  DaemonClient drive(daemon.driveSocket(kitDrive), 30);
  auto root = drive.request(DaemonOp::list, Bytes(8, 0));
  EXPECT_TRUE(root.ok()) << daemon.log();
  EXPECT_TRUE(envelopeOf("kit").x25519_sender_public(device));
  EXPECT_FALSE(envelopeOf("elsewhere").x25519_sender_public(device));

  // Once open it no longer waits: only the other drive is listed.
  auto listed = fleet.request(DaemonOp::driveKeys, {});
  ASSERT_TRUE(listed.ok());
  auto waiting = decodeDrivesWaitingOnKey(*listed);
  ASSERT_TRUE(waiting);
  ASSERT_EQ(waiting->size(), 1u);
  EXPECT_EQ((*waiting)[0].folder, "elsewhere");

  const auto kitSender = envelopeOf("kit").x25519_sender_public(kitStanza().first);
  ASSERT_TRUE(kitSender);
  const auto agreement = account::x25519Agree(agreementKey.raw(), *kitSender);
  ASSERT_TRUE(agreement);
  const SecretKey32 signing = RecoveryKey::parse(typed)->signingKey();
  expectNoSecretLogged({{secret.begin(), secret.end()},
                        {agreementKey.raw().begin(), agreementKey.raw().end()},
                        {signing.raw().begin(), signing.raw().end()},
                        {agreement->begin(), agreement->end()}});
}

TEST_F(ServedRecovery, NothingWaiting) {
  daemon.addBareDrive("open");
  ASSERT_TRUE(daemon.start().ok()) << daemon.log();
  ASSERT_TRUE(daemon.serves(1)) << daemon.log();
  auto r = DaemonDriveKeys::recover(typed, recorded, identity);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), RecoveryError{DR{DR::NothingWaiting{}}}) << errorOf(r);
  EXPECT_EQ(recorded.sent().size(), 1u);
}

// A daemon that cannot tell the application from another program refuses to open drives with a
// recovery key, and the recovery says it did not start.
TEST(ServedRecoveryUntrusted, AnUntrustingDaemonRefusesTheRecovery) {
  KeyedDaemon daemon(PELKOS_DAEMON_PATH);
  auto key = RecoveryKey::parse(testing::kitKey(testing::secretOf(0x5a)));
  ASSERT_TRUE(key.ok());
  const std::string kit = DriveRecovery::recoveryRecipient(key->publics().keyID);
  daemon.addSealedDrive("kit", {{kit, key->publics().x25519}});
  ASSERT_TRUE(daemon.start().ok()) << daemon.log();
  auto keychain = std::make_shared<MemoryKeychain>();
  DaemonClient fleet(daemon.fleetSocket(), 30);
  auto r = DaemonDriveKeys::recover(testing::kitKey(testing::secretOf(0x5a)), fleet,
                                    account::DeviceIdentity(account::KeychainStore(keychain)));
  ASSERT_FALSE(r.ok());
  const auto* refusal = std::get_if<DR>(&r.error());
  ASSERT_TRUE(refusal);
  const auto* failed = std::get_if<DR::Failed>(&refusal->value);
  ASSERT_TRUE(failed) << refusal->sentence();
  EXPECT_EQ(failed->reason.rfind("only the PELK Drive app may open a drive with a recovery key", 0), 0u)
      << failed->reason;
}

}  // namespace
}  // namespace pelk::app::models
