// The handovers built from a recovery key, the operation 61 request and reply, and the recovery's
// order of requests and refusals over a scripted daemon.
#include "app/models/drive_recovery.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/account/daemon_hand_down.h"
#include "app/account/recipient_id.h"
#include "app/account/testing/memory_keychain.h"
#include "app/account/testing/scripted_requester.h"
#include "app/models/recover_drives.h"
#include "app/models/testing/recovery_kit.h"
#include "app/spine/daemon/key_waiting_records.h"
#include "testing/x25519_pair.h"

namespace pelk::app::models {
namespace {

using account::testing::MemoryKeychain;
using account::testing::ScriptedRequester;
using DR = DriveRecovery::Refusal;
using pelk::testing::X25519Pair;

// The same byte gives the same key, which lets the fixture hold a parsed key and its typed form
// side by side.
RecoveryKey kitRecoveryKey(uint8_t first) {
  auto key = RecoveryKey::parse(testing::kitKey(testing::secretOf(first)));
  EXPECT_TRUE(key.ok());
  return std::move(key).value();
}

std::vector<uint8_t> bytesOf(const Key32& key) { return {key.begin(), key.end()}; }

// The waiting list of operation 39 as the daemon writes it.
Bytes waitingList(const std::vector<DriveRecovery::Pending>& drives) {
  Bytes b;
  auto u32 = [&](uint32_t v) {
    // Writes the highest byte first: 259 becomes 0, 0, 1, 3.
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
  };
  u32(static_cast<uint32_t>(drives.size()));
  for (const DriveRecovery::Pending& d : drives) {
    appendWireString(d.driveID, b);
    appendWireString(d.folder, b);
    u32(static_cast<uint32_t>(d.stanzas.size()));
    for (const auto& s : d.stanzas) {
      appendWireString(s.recipient, b);
      // The sender goes in raw, with no length before it, unlike the strings.
      b.insert(b.end(), s.sender.begin(), s.sender.end());
    }
  }
  return b;
}

// Holds one recovery key, one device identity over an in-memory keychain, and key pairs that play
// the stanzas' senders. Members are initialised in the order they are declared, so key must stay
// above recipient, and keychain above identity.
class Recovery : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = identity.sealingPublicKey();
    ASSERT_TRUE(made.ok());
    devicePublic = *made;
    device = account::recipientID(devicePublic);
    // Zeroed after the identity has produced its public key, so a test counts only the keychain
    // calls that come later.
    keychain->copies = keychain->adds = 0;
  }

  RecoveryKey key = kitRecoveryKey(0x21);
  std::string typed = testing::kitKey(testing::secretOf(0x21));
  std::string recipient = DriveRecovery::recoveryRecipient(key.publics().keyID);
  // Shared with the identity's store, so the tests can look at the counters of the very keychain
  // the code under test uses.
  std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
  account::DeviceIdentity identity{account::KeychainStore(keychain)};
  Key32 devicePublic{};
  std::string device;
  X25519Pair first;
  X25519Pair second;
  X25519Pair someMac;
};

TEST_F(Recovery, RecipientNameOfAKeyID) {
  EXPECT_EQ(DriveRecovery::recoveryRecipient("ABC-DEF"), "recovery-abcdef");
  // "recovery-" has 9 characters, which leaves 6 for the key id without its dashes.
  EXPECT_EQ(recipient.size(), 15u);
  EXPECT_EQ(recipient.rfind("recovery-", 0), 0u);
}

// Five drives go in and two come out, drive-a and drive-e, in their original order. The three
// between them fail for different reasons, which shows that one bad drive doesn't stop those after
// it.
TEST_F(Recovery, OneHandoverPerDriveTheKeyOpens) {
  const std::vector<DriveRecovery::Pending> pending = {
      // Two stanzas named for the key: the first is the one used.
      {"drive-a", "A", {{device, bytesOf(someMac.public_key())},
                        {recipient, bytesOf(first.public_key())},
                        {recipient, bytesOf(second.public_key())}}},
      // A sender of 31 bytes drops this drive alone.
      {"drive-b", "B", {{recipient, std::vector<uint8_t>(31, 9)}}},
      // Named for another recovery key.
      {"drive-c", "C", {{"recovery-zzzzzz", bytesOf(first.public_key())}}},
      // A sender of small order makes no agreement.
      {"drive-d", "D", {{recipient, std::vector<uint8_t>(32, 0)}}},
      {"drive-e", "E", {{"mac-0011223344556677", bytesOf(someMac.public_key())}, {recipient, bytesOf(second.public_key())}}},
  };
  auto made = DriveRecovery::handovers(key, pending, device, devicePublic);
  ASSERT_TRUE(made.ok()) << made.error().sentence();
  // Fatal on a mismatch, because the lines below index both elements.
  ASSERT_EQ(made->size(), 2u);
  const Key32 recoveryPublic = key.publics().x25519;
  const DriveRecovery::Handover& a = (*made)[0];
  EXPECT_EQ(a.drive, "drive-a");
  EXPECT_EQ(a.recipient, recipient);
  EXPECT_EQ(a.recoveryPublic, recoveryPublic);
  // Worked out from the stanza's side: its sender's private key with the recovery public key.
  EXPECT_EQ(a.agreement, first.agree(recoveryPublic));
  EXPECT_EQ(a.device, device);
  EXPECT_EQ(a.devicePublic, devicePublic);
  EXPECT_EQ((*made)[1].drive, "drive-e");
  // The sender here is the second pair, so an agreement carried over from drive-a would not match.
  EXPECT_EQ((*made)[1].agreement, second.agree(recoveryPublic));

  // An empty list has its own refusal, apart from a list in which nothing fits.
  auto none = DriveRecovery::handovers(key, {}, device, devicePublic);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), DR{DR::NothingWaiting{}});
  // Drives b, c and d alone: a short sender, a stanza for another key and a sender that makes no
  // agreement. With no handover left, the answer is a refusal and not an empty list.
  auto opensNone = DriveRecovery::handovers(key, {pending[1], pending[2], pending[3]}, device, devicePublic);
  ASSERT_FALSE(opensNone.ok());
  EXPECT_EQ(opensNone.error(), DR{DR::OpensNoDrive{}});
}

// Reads the body back field by field. The drive names differ in length, 2 and 3 characters, so a
// wrong length or a fixed stride would throw the second handover out of step.
TEST_F(Recovery, RequestBodyAndReply) {
  auto made = DriveRecovery::handovers(
      key, {{"d1", "F", {{recipient, bytesOf(first.public_key())}}}, {"d22", "G", {{recipient, bytesOf(second.public_key())}}}},
      device, devicePublic);
  ASSERT_TRUE(made.ok());
  const Bytes body = DriveRecovery::requestBody(*made);
  size_t at = 0;
  for (const DriveRecovery::Handover& h : *made) {
    EXPECT_EQ(readText(body, at), h.drive);
    EXPECT_EQ(readText(body, at), recipient);
    EXPECT_EQ(readBytes(body, at, 32), bytesOf(h.recoveryPublic));
    EXPECT_EQ(readBytes(body, at, 32), bytesOf(h.agreement));
    EXPECT_EQ(readText(body, at), device);
    EXPECT_EQ(readBytes(body, at, 32), bytesOf(devicePublic));
  }
  // Ending exactly at the body's size shows that no bytes follow the last handover; the first read
  // at 0 already showed that no count comes before it.
  EXPECT_EQ(at, body.size());

  // Lengths of 7, 9 and 0 are refused, and 8 is read as two numbers, highest byte first: 0, 0, 1,
  // 3 is 256 + 3 = 259. Four 0xff bytes must stay 4294967295 and not turn into -1.
  const std::pair<Bytes, std::optional<DriveRecovery::Outcome>> replies[] = {
      {Bytes{0, 0, 0, 2, 0, 0, 0}, std::nullopt},
      {Bytes{0, 0, 0, 2, 0, 0, 1, 3}, DriveRecovery::Outcome{2, 259}},
      {Bytes{0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0}, DriveRecovery::Outcome{4294967295, 0}},
      {Bytes{0, 0, 0, 2, 0, 0, 0, 1, 0}, std::nullopt},
      {Bytes{}, std::nullopt},
  };
  // The reply's size is printed on a mismatch, to tell the rows apart.
  for (const auto& [reply, outcome] : replies) EXPECT_EQ(DriveRecovery::readOutcome(reply), outcome) << reply.size();
}

TEST_F(Recovery, SentencesOfTheRefusals) {
  // The reason given here must not turn up in the sentence.
  EXPECT_EQ((DR{DR::Failed{"the daemon's own words"}}).sentence(),
            "Recovery didn't start. Nothing changed. Your files weren't touched. Try again in a minute.");
  EXPECT_EQ((DR{DR::NothingWaiting{}}).sentence(),
            "No drive on this device is waiting for a key. Your files weren't touched.");
  EXPECT_EQ((DR{DR::OpensNoDrive{}}).sentence(),
            "That key doesn't open the drives on this device. If you made a newer Recovery Kit, use that one. Your "
            "files weren't touched.");
}

// Runs the whole recovery against scripted answers: first the waiting list is asked for, then the
// handovers are sent. A refusal at one step must keep the later requests from going out.
TEST_F(Recovery, TheRecoveryAsksInOrderAndStopsAtTheFirstRefusal) {
  // Drive-a has a stanza for the key and drive-b only one for this device, so a recovery opens one
  // and leaves one waiting.
  const Bytes opens = waitingList({{"drive-a", "A", {{recipient, bytesOf(first.public_key())}}},
                                   {"drive-b", "B", {{device, bytesOf(someMac.public_key())}}}});
  // The list is not empty but holds nothing for the key, so the refusal has to come from
  // handovers, before a second request.
  const Bytes opensNothing = waitingList({{"drive-b", "B", {{device, bytesOf(someMac.public_key())}}}});
  // The code stands at the front of this text; a later case puts it in the middle, to show that
  // its place doesn't matter.
  const DaemonError e134{DaemonError::daemonError, "E134: this key opens no drive here (drive-a: the key does not match)"};
  using Reply = ScriptedRequester::Reply;
  // A row gives either an outcome or an error, and the operations expected in order. An empty
  // asked list means that nothing was sent, as for the typed "U", which is refused at its first
  // character. Answers of 7 and 9 bytes still list both operations, because they fail only once
  // the reply is read.
  struct Case {
    std::string what;
    std::string typed;
    std::vector<Reply> replies;
    std::optional<DriveRecovery::Outcome> outcome;
    std::optional<RecoveryError> error;
    std::vector<DaemonOp> asked;
  } cases[] = {
      {"opened one, one still waiting", typed, {opens, Bytes{0, 0, 0, 1, 0, 0, 0, 1}}, DriveRecovery::Outcome{1, 1},
       std::nullopt, {DaemonOp::driveKeys, DaemonOp::recover}},
      {"a key refused before the daemon is asked", "U", {}, std::nullopt, RecoveryError{RecoveryKey::Refusal{
           RecoveryKey::Refusal::Character{"U", 1}}}, {}},
      {"nothing waiting", typed, {waitingList({})}, std::nullopt, RecoveryError{DR{DR::NothingWaiting{}}},
       {DaemonOp::driveKeys}},
      {"no stanza for the key: no operation 61", typed, {opensNothing}, std::nullopt,
       RecoveryError{DR{DR::OpensNoDrive{}}}, {DaemonOp::driveKeys}},
      {"E134 from the recovery", typed, {opens, Err(e134)}, std::nullopt, RecoveryError{DR{DR::OpensNoDrive{}}},
       {DaemonOp::driveKeys, DaemonOp::recover}},
      {"E134 anywhere in the text", typed,
       {Err(DaemonError{DaemonError::daemonError, "refused [E134] at the end"})}, std::nullopt,
       RecoveryError{DR{DR::OpensNoDrive{}}}, {DaemonOp::driveKeys}},
      {"another refusal of the daemon's", typed,
       {opens, Err(DaemonError{DaemonError::daemonError, "only the PELK Drive app may open a drive with a recovery key"})},
       std::nullopt, RecoveryError{DR{DR::Failed{"only the PELK Drive app may open a drive with a recovery key"}}},
       {DaemonOp::driveKeys, DaemonOp::recover}},
      {"no daemon", typed, {Err(DaemonError{DaemonError::notConnected})}, std::nullopt,
       RecoveryError{DR{DR::Failed{"notConnected"}}}, {DaemonOp::driveKeys}},
      {"a waiting list that does not read", typed, {Bytes{0, 0, 0, 1, 0}}, std::nullopt,
       RecoveryError{DR{DR::Failed{"the list of drives waiting on a key did not read"}}}, {DaemonOp::driveKeys}},
      {"a 7-byte answer", typed, {opens, Bytes(7, 0)}, std::nullopt,
       RecoveryError{DR{DR::Failed{"the answer to the recovery did not read"}}}, {DaemonOp::driveKeys, DaemonOp::recover}},
      {"a 9-byte answer", typed, {opens, Bytes(9, 0)}, std::nullopt,
       RecoveryError{DR{DR::Failed{"the answer to the recovery did not read"}}}, {DaemonOp::driveKeys, DaemonOp::recover}},
  };
  for (const Case& c : cases) {
    // A new daemon for each row, so neither answers nor recorded requests carry over.
    ScriptedRequester daemon;
    for (const Reply& r : c.replies) daemon.answer(r);
    auto r = DaemonDriveKeys::recover(c.typed, daemon, identity);
    // The result is checked with ASSERT before it is opened, since reading the value of a failure
    // or the error of a success would be wrong.
    if (c.outcome) {
      ASSERT_TRUE(r.ok()) << c.what;
      EXPECT_EQ(*r, *c.outcome) << c.what;
    } else {
      ASSERT_FALSE(r.ok()) << c.what;
      EXPECT_EQ(r.error(), *c.error) << c.what;
    }
    std::vector<DaemonOp> asked;
    for (const auto& s : daemon.sent) asked.push_back(s.op);
    // Compares the order as well as the set, so a recovery sent before the list was asked for
    // would fail.
    EXPECT_EQ(asked, c.asked) << c.what;
    for (const auto& s : daemon.sent) {
      if (s.op == DaemonOp::driveKeys) {
        // The request for the waiting list carries no body.
        EXPECT_TRUE(s.body.empty()) << c.what;
      }
    }
  }
  // The failure's sentence leaves its reason out.
  EXPECT_EQ(recoveryRefusal(DaemonError{DaemonError::shortRead}).sentence(),
            "Recovery didn't start. Nothing changed. Your files weren't touched. Try again in a minute.");
}

// Covers both sides of the device key: it is not fetched when no drive waits, and when it cannot
// be had the recovery stops before its request.
TEST_F(Recovery, NothingWaitingLeavesTheKeychainAloneAndAKeyFailureSendsNothing) {
  ScriptedRequester daemon;
  daemon.answer(waitingList({}));
  EXPECT_FALSE(DaemonDriveKeys::recover(typed, daemon, identity).ok());
  // The identity comes from the fixture's keychain, so a count of zero shows that the recovery
  // ended without reaching for the device's key.
  EXPECT_EQ(keychain->calls(), 0);

  // A sealing item of 31 bytes cannot name this device: no recovery is sent.
  auto broken = std::make_shared<MemoryKeychain>();
  // Planted under the name the store itself would look up, so the identity finds this item instead
  // of making a new one.
  broken->items[MemoryKeychain::name(account::KeychainStore::query(account::kSealingAccount))] = std::string(31, 'k');
  ScriptedRequester waiting;
  // This list does hold a stanza for the key, so the only thing that can stop the recovery is the
  // device's own key.
  waiting.answer(waitingList({{"drive-a", "A", {{recipient, bytesOf(first.public_key())}}}}));
  auto r = DaemonDriveKeys::recover(typed, waiting, account::DeviceIdentity(account::KeychainStore(broken)));
  ASSERT_FALSE(r.ok());
  // The error can also hold a refusal of the typed key; get_if gives null for that, and the
  // assertion below stops the test before it is dereferenced.
  const auto* refusal = std::get_if<DR>(&r.error());
  ASSERT_TRUE(refusal);
  EXPECT_TRUE(std::holds_alternative<DR::Failed>(refusal->value));
  // One request went out, the one for the waiting list.
  EXPECT_EQ(waiting.sent.size(), 1u);
}

}  // namespace
}  // namespace pelk::app::models
