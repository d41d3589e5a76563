// The session and drive-key hand-downs against the built pelkos-daemon, over drives laid out in a
// temporary home and this device's keys in an in-memory keychain; and the readers of their
// replies, on bytes no daemon would send.
#include "app/account/daemon_hand_down.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/account/recipient_id.h"
#include "app/account/testing/keyed_daemon.h"
#include "app/account/testing/memory_keychain.h"
#include "app/account/testing/print_errors.h"
#include "app/spine/daemon/key_waiting_records.h"
#include "app/spine/daemon/testing/recording_requester.h"
#include "app/account/testing/scripted_requester.h"
#include "daemon/core/sealing/envelope/envelope.h"
#include "platform/crypto.h"
#include "platform/desktop/testing/log_capture.h"
#include "platform/files.h"
#include "testing/x25519_pair.h"

namespace pelk::app::account {
namespace {

using testing::KeyedDaemon;
using testing::MemoryKeychain;
using app::testing::RecordingRequester;
using testing::ScriptedRequester;
using DIE = DeviceIdentityError;

std::string errorOf(const auto& r) { return r.ok() ? "(success)" : r.error().description(); }

// The forms a secret could take in a log line: raw, hex (either case) and base64.
std::vector<std::string> formsOf(std::span<const uint8_t> secret) {
  std::string hex = platform::to_hex(secret);
  std::string upper = hex;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return {std::string(secret.begin(), secret.end()), hex, upper, base64(secret)};
}

class HandDown : public ::testing::Test {
 protected:
  // This device's keys in the test keychain; the sealing key made here.
  void SetUp() override {
    auto made = identity.sealingPublicKey();
    ASSERT_TRUE(made.ok()) << errorOf(made);
    publicKey = *made;
    recipient = recipientID(publicKey);
    keychain->copies = keychain->adds = 0;
  }

  // The agreement this device makes with a drive's stanza, worked out apart from the hand-down.
  Key32 agreementFor(const std::string& folder) {
    auto text = platform::read_file(daemon.root(folder) + "/key.envelope");
    auto parsed = envelope::Envelope::parse(text.ok() ? *text : "");
    EXPECT_TRUE(parsed.ok());
    auto sender = parsed.ok() ? parsed->x25519_sender_public(recipient) : std::nullopt;
    EXPECT_TRUE(sender);
    auto agreed = identity.agreement(sender ? std::span<const uint8_t>(*sender) : std::span<const uint8_t>());
    EXPECT_TRUE(agreed.ok());
    return agreed.ok() ? *agreed : Key32{};
  }

  void expectNoSecretLogged(std::span<const uint8_t> secret) {
    const std::string daemonLog = daemon.log();
    std::string appLog;
    for (const std::string& l : captured.lines()) appLog += l + "\n";
    for (const std::string& form : formsOf(secret)) {
      EXPECT_EQ(daemonLog.find(form), std::string::npos) << "the daemon's log holds a secret";
      EXPECT_EQ(appLog.find(form), std::string::npos) << "the app's log holds a secret";
    }
  }

  desktop::testing::LogCapture captured;
  std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
  DeviceIdentity identity{KeychainStore(keychain)};
  Key32 publicKey{};
  std::string recipient;
  KeyedDaemon daemon{PELKOS_DAEMON_PATH};
  DaemonClient fleet{daemon.fleetSocket(), 30};
  RecordingRequester recorded{fleet};
};

TEST_F(HandDown, TheSessionReachesTheDaemon) {
  daemon.addBareDrive("work");
  ASSERT_TRUE(daemon.start().ok()) << daemon.log();
  ASSERT_TRUE(daemon.serves(1)) << daemon.log();
  EXPECT_EQ(*fleet.request(DaemonOp::signIn, {}), Bytes(8, 0));
  const std::string token = "device-session-T0KEN-81f2";
  auto handed = DeviceSession::handDown(token, "org_1", fleet);
  ASSERT_TRUE(handed.ok()) << errorOf(handed) << daemon.log();
  EXPECT_EQ(*fleet.request(DaemonOp::signIn, {}), (Bytes{0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(sessionHandoverBody("org_1", "tok"), (Bytes{0, 5, 'o', 'r', 'g', '_', '1', 0, 3, 't', 'o', 'k'}));

  // The daemon's own refusal is quoted; a missing daemon is named by the client's error.
  auto refused = DeviceSession::handDown(token, "", fleet);
  ASSERT_FALSE(refused.ok());
  const auto* said = std::get_if<DIE::DaemonRefused>(&refused.error().value);
  ASSERT_TRUE(said) << refused.error().description();
  EXPECT_EQ(said->answer.rfind("a session handover must carry both an organisation id and a token", 0), 0u)
      << said->answer;
  daemon.kill();
  auto gone = DeviceSession::handDown(token, "org_1", fleet);
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error(), (DIE{DIE::DaemonRefused{"notConnected"}}));
  EXPECT_EQ(gone.error().message().find(token), std::string::npos);
  expectNoSecretLogged(platform::as_bytes(token));
}

TEST_F(HandDown, OpensTheDriveSealedToThisDevice) {
  pelk::testing::X25519Pair other;
  const std::string otherMac = recipientID(other.public_key());
  const std::string mine = daemon.addSealedDrive("sealed", {{otherMac, other.public_key()}, {recipient, publicKey}});
  const std::string theirs = daemon.addSealedDrive("theirs", {{otherMac, other.public_key()}});
  ASSERT_TRUE(daemon.start().ok()) << daemon.log();

  auto listed = fleet.request(DaemonOp::driveKeys, {});
  ASSERT_TRUE(listed.ok()) << errorOf(listed);
  auto waiting = decodeDrivesWaitingOnKey(*listed);
  ASSERT_TRUE(waiting);
  ASSERT_EQ(waiting->size(), 2u) << daemon.log();
  for (const DriveWaitingOnKey& w : *waiting) {
    ASSERT_FALSE(w.stanzas.empty());
    EXPECT_EQ(w.stanzas[0].recipient, otherMac);
    if (w.driveID == mine) {
      EXPECT_EQ(w.folder, "sealed");
      ASSERT_EQ(w.stanzas.size(), 2u);
      EXPECT_EQ(w.stanzas[1].recipient, recipient);
    } else {
      EXPECT_EQ(w.driveID, theirs);
      EXPECT_EQ(w.folder, "theirs");
    }
  }

  auto result = DaemonDriveKeys::handDown(recorded, identity);
  ASSERT_TRUE(result.ok()) << errorOf(result) << daemon.log();
  // The drive sealed only to another Mac carries no stanza for this one: it stays waiting.
  EXPECT_EQ(*result, (DaemonDriveKeys::Result{1, 1, {"theirs"}}));

  // Per drive: its id, this device's recipient name and public key, and the agreement; no count.
  const auto handovers = recorded.sent(DaemonOp::driveKeys, false);
  ASSERT_EQ(handovers.size(), 1u);
  const Bytes& body = handovers[0].body;
  EXPECT_EQ(body.size(), 2 * (2 + 26 + 2 + 20 + 32 + 32));
  const Key32 agreement = agreementFor("sealed");
  size_t at = 0;
  for (const DriveWaitingOnKey& w : *waiting) {
    EXPECT_EQ(readText(body, at), w.driveID);
    EXPECT_EQ(readText(body, at), recipient);
    EXPECT_EQ(readBytes(body, at, 32), Bytes(publicKey.begin(), publicKey.end()));
    const Bytes sent = *readBytes(body, at, 32);
    EXPECT_EQ(sent, w.driveID == mine ? Bytes(agreement.begin(), agreement.end()) : Bytes(32, 0));
  }
  EXPECT_EQ(at, body.size());

  // The opened drive serves its own socket.
  DaemonClient drive(daemon.driveSocket(mine), 30);
  auto root = drive.request(DaemonOp::list, Bytes(8, 0));
  EXPECT_TRUE(root.ok()) << errorOf(root) << daemon.log();
  expectNoSecretLogged(agreement);
}

TEST_F(HandDown, ABareKeyDriveGainsThisDevicesStanza) {
  daemon.addBareDrive("bare");
  ASSERT_TRUE(daemon.start().ok()) << daemon.log();
  ASSERT_TRUE(daemon.serves(1)) << daemon.log();
  const std::string id = daemon.driveID("bare");
  // Restarted, it is sealed under the daemon's device secret alone and waits.
  ASSERT_TRUE(daemon.restart().ok()) << daemon.log();
  auto first = DaemonDriveKeys::handDown(recorded, identity);
  ASSERT_TRUE(first.ok()) << errorOf(first) << daemon.log();
  EXPECT_EQ(*first, (DaemonDriveKeys::Result{1, 0, {"bare"}}));
  const auto handovers = recorded.sent(DaemonOp::driveKeys, false);
  ASSERT_EQ(handovers.size(), 1u);
  EXPECT_EQ(Bytes(handovers[0].body.end() - 32, handovers[0].body.end()), Bytes(32, 0));

  // Its envelope now holds this device's stanza, which alone opens it after the next restart.
  auto text = platform::read_file(daemon.root("bare") + "/key.envelope");
  ASSERT_TRUE(text.ok());
  auto parsed = envelope::Envelope::parse(*text);
  ASSERT_TRUE(parsed.ok());
  EXPECT_TRUE(parsed->x25519_sender_public(recipient));
  ASSERT_EQ(::unlink((daemon.root("bare") + "/key.secret").c_str()), 0);
  ASSERT_TRUE(daemon.restart().ok()) << daemon.log();
  auto again = DaemonDriveKeys::handDown(recorded, identity);
  ASSERT_TRUE(again.ok()) << errorOf(again) << daemon.log();
  EXPECT_EQ(*again, (DaemonDriveKeys::Result{1, 0, {}}));
  const Key32 agreement = agreementFor("bare");
  const auto second = recorded.sent(DaemonOp::driveKeys, false);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(Bytes(second[1].body.end() - 32, second[1].body.end()), Bytes(agreement.begin(), agreement.end()));
  DaemonClient drive(daemon.driveSocket(id), 30);
  EXPECT_TRUE(drive.request(DaemonOp::list, Bytes(8, 0)).ok()) << daemon.log();
  expectNoSecretLogged(agreement);
}

TEST_F(HandDown, NothingWaitingAndNoDaemon) {
  daemon.addBareDrive("work");
  ASSERT_TRUE(daemon.start().ok()) << daemon.log();
  ASSERT_TRUE(daemon.serves(1)) << daemon.log();
  auto none = DaemonDriveKeys::handDown(recorded, identity);
  ASSERT_TRUE(none.ok()) << errorOf(none);
  EXPECT_EQ(*none, DaemonDriveKeys::Result{});
  EXPECT_EQ(recorded.sent().size(), 1u);
  EXPECT_EQ(keychain->calls(), 0);

  daemon.kill();
  auto gone = DaemonDriveKeys::handDown(fleet, identity);
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error(), (DIE{DIE::DaemonRefused{"notConnected"}}));
}

// A waiting list of one drive with the given stanzas.
Bytes waitingList(const std::vector<std::pair<std::string, Bytes>>& stanzas) {
  Bytes b = {0, 0, 0, 1};
  appendWireString("01kq0000000000000000000001", b);
  appendWireString("folder", b);
  b.insert(b.end(), {0, 0, 0, static_cast<uint8_t>(stanzas.size())});
  for (const auto& [recipient, sender] : stanzas) {
    appendWireString(recipient, b);
    b.insert(b.end(), sender.begin(), sender.end());
  }
  return b;
}

TEST_F(HandDown, ReadersOfTheReplies) {
  pelk::testing::X25519Pair sender;
  const Bytes senderKey(sender.public_key().begin(), sender.public_key().end());
  const Bytes list = waitingList({{"mac-0000000000000000", Bytes(32, 7)}, {recipient, senderKey}});
  struct Case {
    std::string what;
    Bytes answer;
    pelk::Result<DaemonDriveKeys::Result, DIE> result;
  } cases[] = {
      {"7 bytes", Bytes(7, 1),
       Err(DIE{DIE::MalformedReply{"the answer to this device's drive-key handover"}})},
      {"12 bytes", Bytes{0, 0, 0, 1, 0, 0, 0, 2, 9, 9, 9, 9}, DaemonDriveKeys::Result{1, 2, {}}},
  };
  for (const Case& c : cases) {
    ScriptedRequester daemon;
    daemon.answer(list);
    daemon.answer(c.answer);
    auto r = DaemonDriveKeys::handDown(daemon, identity);
    ASSERT_EQ(r.ok(), c.result.ok()) << c.what << errorOf(r);
    if (r.ok()) {
      EXPECT_EQ(*r, *c.result) << c.what;
    } else {
      EXPECT_EQ(r.error(), c.result.error()) << c.what;
    }
    // The second stanza is this device's: its sender is what the agreement was made with.
    ASSERT_EQ(daemon.sent.size(), 2u);
    const Key32 agreed = sender.agree(publicKey);
    EXPECT_EQ(Bytes(daemon.sent[1].body.end() - 32, daemon.sent[1].body.end()), Bytes(agreed.begin(), agreed.end()));
  }

  // A last sender of 31 bytes makes the whole list unreadable.
  Bytes cut = list;
  cut.pop_back();
  ScriptedRequester unreadable;
  unreadable.answer(cut);
  EXPECT_EQ(DaemonDriveKeys::handDown(unreadable, identity).error(),
            (DIE{DIE::MalformedReply{"the list of drives waiting on this device's key"}}));
  EXPECT_EQ(unreadable.sent.size(), 1u);

  // The daemon's refusal is quoted, and the handover body's entry is the same size for any drive id.
  ScriptedRequester refusing;
  refusing.answer(list);
  refusing.answer(Err(DaemonError{DaemonError::daemonError, "a drive-key handover carried no drives"}));
  EXPECT_EQ(DaemonDriveKeys::handDown(refusing, identity).error(),
            (DIE{DIE::DaemonRefused{"a drive-key handover carried no drives"}}));
  EXPECT_EQ(refusing.sent[1].body.size(), 2u + 26 + 2 + 20 + 32 + 32);

}

TEST_F(HandDown, AKeyFailureSendsNothing) {
  // A sealing item of 31 bytes: the agreement cannot be made, and no handover is sent.
  auto fresh = std::make_shared<MemoryKeychain>();
  fresh->items[MemoryKeychain::name(KeychainStore::query(kSealingAccount))] = std::string(31, 'k');
  DeviceIdentity broken{KeychainStore(fresh)};
  ScriptedRequester daemon;
  daemon.answer(waitingList({{"mac-0000000000000000", Bytes(32, 7)}}));
  auto r = DaemonDriveKeys::handDown(daemon, broken);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), DIE::storedKeyUnusable("sealing", 31));
  EXPECT_EQ(daemon.sent.size(), 1u);
}

}  // namespace
}  // namespace pelk::app::account
