// The approval code and what a person may type for it, the waiting devices' list, the approve and
// decline sequences over a vault in memory and a scripted gateway, the waiting screen's texts and
// the outcome sentences.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "app/account/approval_code.h"
#include "app/account/approval_sentences.h"
#include "app/account/approvals.h"
#include "app/account/drive_grants.h"
#include "app/account/name_characters.h"
#include "app/account/recipient_id.h"
#include "app/account/testing/memory_keychain.h"
#include "app/account/testing/scripted_gateway.h"
#include "app/account/testing/waiting_device.h"
#include "app/account/waiting_copy.h"
#include "platform/desktop/testing/log_capture.h"

namespace pelk::app::account {
namespace {

using testing::MemoryKeychain;
using testing::ScriptedGateway;
using testing::waitingDevice;

// Bytes count up from the seed, so seed 7 gives 7, 8, 9 and so on. The first byte is the seed
// itself, which makes keys of different seeds differ.
Key32 keyOf(uint8_t seed) {
  Key32 k{};
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(seed + i);
  return k;
}
// Starts at three times the seed, cut to a byte: seed 1 gives 3, 4, 5 and so on. For the seeds 0
// to 63 used below the first byte is at most 189, so no two of those nonces are equal.
ApprovalNonce nonceOf(uint8_t seed) {
  ApprovalNonce n{};
  for (size_t i = 0; i < n.size(); ++i) n[i] = static_cast<uint8_t>(seed * 3 + i);
  return n;
}

// Checks length, alphabet and repeatability over 64 pairs of key and nonce, then compares fixed
// inputs with known codes, so a change to the derivation shows up even if it is consistent with
// itself.
TEST(ApprovalCode, SixCharactersOfTheAlphabetFixedByRecipientAndNonce) {
  std::set<std::string> codes;
  for (uint8_t seed = 0; seed < 64; ++seed) {
    const std::string recipient = recipientID(keyOf(seed));
    const std::string code = approvalCode(recipient, nonceOf(seed));
    ASSERT_EQ(code.size(), 6u);
    for (char c : code) EXPECT_NE(approvalAlphabet.find(c), std::string_view::npos) << code;
    EXPECT_EQ(approvalCode(recipient, nonceOf(seed)), code);
    codes.insert(code);
  }
  // Two devices may share a code by chance, so the bound leaves room for it: 61 distinct codes out
  // of 64 still pass.
  EXPECT_GT(codes.size(), 60u);  // distinct in general
  ApprovalNonce changed = nonceOf(1);
  // Flips the lowest bit of byte 15, here 18 to 19, to show that the end of the nonce also enters
  // the code.
  changed[15] ^= 1;
  EXPECT_NE(approvalCode(recipientID(keyOf(1)), changed), approvalCode(recipientID(keyOf(1)), nonceOf(1)));
  // Worked by hand from SHA-256 and the shifts.
  EXPECT_EQ(approvalCode("mac-0123456789abcdef", ApprovalNonce{}), "WVYMQT");
  // The bytes 0, 1, 2 and so on all differ, so reading them in another order would feed different
  // input to the derivation.
  ApprovalNonce counting{};
  for (size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(approvalCode("mac-ffffffffffffffff", counting), "1JG2DX");
}

// Normalising ignores letter case, spaces, tabs and hyphens and folds look-alike letters into
// digits. It does not cut or pad: one character too few or too many stays a mismatch.
TEST(ApprovalCode, WhatAPersonMayType) {
  const std::string code = "0A1B2C";
  const struct {
    const char* typed;
    bool matches;
  } cases[] = {
      {"0A1B2C", true}, {"0a1b2c", true}, {"0a1-b2c", true}, {"0 a 1 b 2 c", true}, {"0a\t1b2c", true},
      {"Oa1b2c", true},  // O for 0
      {"0aIb2c", true}, {"0alb2c", true}, {"0aLb2c", true},  // I and L for 1
      {"0a1b2c ", true}, {"0a1b2", false}, {"0a1b2cc", false}, {"0a1b2u", false},
  };
  // Only the typed side is normalised, because the code is already in its final form.
  for (const auto& c : cases) EXPECT_EQ(normalizeApprovalCode(c.typed) == code, c.matches) << c.typed;
  // Keeping the U leaves a mistyped character in place, so "0a1b2u" has six characters and still
  // fails, rather than being shortened or turned into another letter.
  EXPECT_EQ(normalizeApprovalCode("uvw"), "UVW");  // a U is kept, and no code holds one
  EXPECT_EQ(approvalAlphabet.find('U'), std::string_view::npos);
}

// Builds one list row by joining strings without JSON escaping, so the arguments must hold no
// quotes or backslashes. extra goes in before the closing brace and has to begin with its own
// comma.
std::string row(const std::string& id, const Key32& key, const std::string& recipient, const std::string& nonce,
                const std::string& extra = "") {
  return R"({"id":")" + id + R"(","public_key":")" + base64(key) + R"(","recipient":")" + recipient +
         R"(","approval_nonce":")" + nonce + "\"" + extra + "}";
}

// Covers the three fates of a row. "a" and "e" are shown; "b", with a short nonce, and "c", with a
// recipient in capitals, are set aside by id; "d", with a short key, and the row without an id
// appear in neither list.
TEST(PendingDevices, RowsShownAndSetAside) {
  const Key32 k = keyOf(7);
  const std::string r = recipientID(k);
  // The recipient is compared byte for byte, so the same name in capitals counts as another name.
  std::string upper = r;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string n16 = base64(nonceOf(7));
  // Each is one byte short of the accepted length, which tests the boundary: 15 bytes for the
  // nonce and 31 for the key.
  const std::vector<uint8_t> fifteen(15, 1), key31(31, 2);
  const std::string body = std::string(R"({"devices":[)") + row("a", k, r, n16, R"(,"name":"Desk","email":"bo@x.test")") +
                           "," + row("b", k, r, base64(fifteen)) + "," + row("c", k, upper, n16) + "," +
                           R"({"id":"d","public_key":")" + base64(key31) + R"(","recipient":"x","approval_nonce":")" + n16 +
                           R"("},{"public_key":"x"},)" + row("e", k, r, n16) + "]}";
  auto list = Approvals::readPendingDevices(body);
  ASSERT_TRUE(list);
  // Asserted before the elements are read, since indexing a shorter vector would be undefined.
  ASSERT_EQ(list->shown.size(), 2u);
  EXPECT_EQ(list->shown[0], (Approvals::Pending{"a", "Desk", "bo@x.test", k, r, nonceOf(7)}));
  // Row "e" has neither name nor e-mail: the struct's default name survives, while the e-mail
  // becomes empty.
  EXPECT_EQ(list->shown[1].name, "Unnamed device");
  EXPECT_EQ(list->shown[1].email, "");
  EXPECT_EQ(list->unshown, (std::vector<std::string>{"b", "c"}));
  desktop::testing::LogCapture captured;
  Approvals::logUnshown(*list);
  // The pattern holds the id "b", so the line logged for "c" does not add to the count.
  EXPECT_EQ(captured.matching("pending Mac b was listed under a fingerprint its key does not have; not shown").size(), 1u);
  // In order: text that does not parse, an array at the top, a missing "devices", an object in its
  // place, and an element that is a number. The last shows that one such element rejects the whole
  // list, where a row with a bad field is merely skipped.
  for (const char* bad : {"", "[]", "{}", R"({"devices":{}})", R"({"devices":[1]})"}) {
    EXPECT_FALSE(Approvals::readPendingDevices(bad)) << bad;
  }
}

// Types one device's code into a row and checks which device is picked. Cases differ in how alike
// the rows look and in whose code is typed, and the row passed in is itself an element of the
// waiting list.
TEST(PendingDevices, ACodeTypedInARowPicksTheDeviceAmongThoseThatReadTheSame) {
  // Both show as the same word but differ in bytes: the first has one code point for the accented
  // letter, the second a plain e followed by a combining accent. A plain string comparison would
  // tell them apart.
  const std::string composed = "Caf\u00e9", decomposed = "Cafe\u0301";
  // Rows made with this share name and e-mail, and the seed sets them apart.
  const auto vm = [](uint8_t seed) { return waitingDevice(seed, "vm", "you@x.test"); };
  struct Case {
    const char* what;
    std::vector<Approvals::Pending> waiting;
    size_t row;                    // the row the code is typed in
    std::optional<size_t> typed;   // whose code is typed, by index into waiting; none: a stranger's
    std::optional<size_t> picked;  // the device it approves
  };
  const Case cases[] = {
      {"one alone, its own code", {vm(1)}, 0, 0, 0},
      {"one alone, a stranger's code", {vm(1)}, 0, std::nullopt, std::nullopt},
      {"two of one name, the row's own code", {vm(1), vm(2)}, 0, 0, 0},
      {"two of one name, the other's code", {vm(1), vm(2)}, 0, 1, 1},
      {"two of one name, typed in the second row", {vm(1), vm(2)}, 1, 0, 0},
      {"two of one name, a stranger's code", {vm(1), vm(2)}, 1, std::nullopt, std::nullopt},
      {"three of one name, the last one's code", {vm(1), vm(2), vm(3)}, 1, 2, 2},
      {"names and e-mails that differ in letter case and white space",
       {waitingDevice(1, "VM ", "you@x.test"), waitingDevice(2, "vm", "You@X.test")}, 0, 1, 1},
      {"a name composed and decomposed",
       {waitingDevice(1, composed, "you@x.test"), waitingDevice(2, decomposed, "you@x.test")}, 0, 1, 1},
      // Told apart by what the rows show, so each row takes its own device's code only.
      {"two names", {vm(1), waitingDevice(2, "vm2", "you@x.test")}, 0, 1, std::nullopt},
      {"one name, two people", {vm(1), waitingDevice(2, "vm", "bo@x.test")}, 0, 1, std::nullopt},
  };
  // Its name and e-mail are those of the vm rows, so when its code picks nothing the reason is the
  // code, not the look of the row. It is in no waiting list.
  const Approvals::Pending stranger = waitingDevice(9, "vm", "you@x.test");
  for (const Case& c : cases) {
    // An empty typed selects the stranger; otherwise the index is into this case's own list.
    const Approvals::Pending& whose = c.typed ? c.waiting[*c.typed] : stranger;
    const Approvals::Pending* picked =
        Approvals::deviceOfTypedCode(c.waiting, c.waiting[c.row], approvalCode(whose.recipient, whose.nonce));
    if (!c.picked) {
      EXPECT_EQ(picked, nullptr) << c.what;
    } else {
      // Must stop the test on null, because the next line dereferences the pointer.
      ASSERT_NE(picked, nullptr) << c.what;
      EXPECT_EQ(picked->id, c.waiting[*c.picked].id) << c.what;
    }
  }
  // A look-alike listed under another key's name never takes a code, whatever is typed.
  std::vector<Approvals::Pending> forged = {vm(1), vm(2)};
  // The code typed below is computed from the forged recipient and so passes the first comparison
  // in codeMatches. The second fails, because the key of that row still gives its own name. The
  // first row fails on the code, which leaves nothing to return.
  forged[1].recipient = stranger.recipient;
  EXPECT_EQ(Approvals::deviceOfTypedCode(forged, forged[0], approvalCode(forged[1].recipient, forged[1].nonce)), nullptr);
}

// A reason counts only with status 409 and only for its own question: the same body under 400 is
// refused, and "already_declined" does not answer isAlreadyApproved. Text that is not JSON gives
// false rather than an exception.
TEST(Approvals, CallsAndTheirAnswers) {
  EXPECT_EQ(Approvals::approveCall("d", "o", "0A1B2C"),
            (ControlPlane::Call{"POST", "/v1/devices/d/approve", {{"org_id", "o"}, {"code", "0A1B2C"}}}));
  EXPECT_EQ(Approvals::declineCall("d", "o"), (ControlPlane::Call{"POST", "/v1/devices/d/decline", {{"org_id", "o"}}}));
  EXPECT_TRUE(Approvals::isAlreadyApproved(409, R"({"reason":"already_approved"})"));
  EXPECT_FALSE(Approvals::isAlreadyApproved(400, R"({"reason":"already_approved"})"));
  EXPECT_FALSE(Approvals::isAlreadyApproved(409, R"({"reason":"already_declined"})"));
  EXPECT_FALSE(Approvals::isAlreadyApproved(409, "not json"));
  EXPECT_TRUE(Approvals::isAlreadyDeclined(409, R"({"reason":"already_declined"})"));
  EXPECT_FALSE(Approvals::isAlreadyDeclined(409, "{}"));
}

// Holds one consistent waiting device, a vault in memory and a gateway that replies from a script.
// Tests change pending or the keychain to break one condition at a time.
class Approving : public ::testing::Test {
 protected:
  // The callback writes to a local by reference, so it has to run before approve returns; the
  // check on got confirms that it did.
  Approvals::Approved approve(const std::string& typed) {
    std::optional<Approvals::Approved> got;
    Approvals::approve(pending, typed, "org-1", vault, gateway.sender(), [&](Approvals::Approved a) { got = a; });
    EXPECT_TRUE(got);
    // If the callback did not run, the test has already failed, and the default result keeps the
    // caller from reading an empty optional.
    return got.value_or(Approvals::Approved{});
  }
  // Shared with the vault so that a test can count calls and force a failure underneath it. It has
  // to be declared before vault, since members are initialised in order of declaration and vault
  // takes it.
  std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
  KeychainSecrets vault{keychain};
  ScriptedGateway gateway;
  // Key, recipient and nonce all come from seed 9, so the recipient is the name of the key and
  // codeMatches accepts the code computed below.
  Approvals::Pending pending{"dev-2", "Desk", "ana@example.test", keyOf(9), recipientID(keyOf(9)), nonceOf(9)};
  std::string code = approvalCode(pending.recipient, pending.nonce);
};

// Types the code in small letters with a hyphen after the third character, then checks what
// reached the gateway and the vault.
TEST_F(Approving, TheCodeIsPinnedThenSentAsComputed) {
  std::string typed = code;
  for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  typed.insert(3, "-");
  gateway.answer(201);
  EXPECT_EQ(approve(typed).kind, Approvals::Approved::Kind::added);
  // Compared with code, not typed: the gateway receives the computed form, without the hyphen.
  EXPECT_EQ(gateway.sent(), (std::vector<ControlPlane::Call>{Approvals::approveCall("dev-2", "org-1", code)}));
  // The pin is the device's public key in base64, stored under the device id rather than under its
  // recipient name.
  EXPECT_EQ(*PinnedMacs::load(vault), (PinnedMacs::Pins{{"dev-2", base64(keyOf(9))}}));
}

// Walks through the stops of approve in the order they are met: code, recipient, loading the pins,
// saving the pins. The gateway has no scripted answer here, and the final check shows that it was
// not reached.
TEST_F(Approving, NothingIsWrittenOrSentForAWrongCodeOrAnUnpinnableKey) {
  EXPECT_EQ(approve("ZZZZZZ").kind, Approvals::Approved::Kind::wrongCode);
  // Lists key 9 under the name of key 10. The code typed next is right for that name, so the
  // refusal comes from comparing the key with the recipient.
  pending.recipient = recipientID(keyOf(10));
  EXPECT_EQ(approve(approvalCode(pending.recipient, pending.nonce)).kind, Approvals::Approved::Kind::wrongCode);
  // A count of zero means that the vault was not even read. This has to stand before the writes
  // below, which use the same keychain.
  EXPECT_EQ(keychain->calls(), 0);
  // Restores the matching recipient, or the steps below would stop at wrongCode before touching
  // the pins.
  pending.recipient = recipientID(pending.sealingPublic);
  ASSERT_TRUE(vault.write("not json", PinnedMacs::kAccount).ok());
  EXPECT_EQ(approve(code).kind, Approvals::Approved::Kind::pinsUnreadable);
  // A readable empty list lets loading succeed, so the next failure can come from saving alone.
  ASSERT_TRUE(vault.write("{}", PinnedMacs::kAccount).ok());
  keychain->update_status = -25308;
  EXPECT_EQ(approve(code).kind, Approvals::Approved::Kind::pinsUnsaved);
  // Lifts the forced failure, then reads the entry back to show that the unsaved pin left the old
  // content unchanged.
  keychain->update_status.reset();
  EXPECT_EQ(**vault.read(PinnedMacs::kAccount), "{}");
  EXPECT_TRUE(gateway.sent().empty());
}

// Each approve call takes the next scripted reply, so the order here must match the order of the
// calls below. The same device is pinned again each time, which replaces its entry and does not
// get in the way.
TEST_F(Approving, Answers) {
  gateway.answer(409, R"({"reason":"already_declined","decliner":"Bo"})")
      .answer(409, R"({"reason":"already_declined"})")
      .answer(409, R"({"reason":"already_approved"})")
      .answer(403, R"({"error":"forbidden"})")
      .fail(GatewayCallError(GatewayRetry::Error(GatewayRetry::Unsure{})));
  auto first = approve(code);
  EXPECT_EQ(first.kind, Approvals::Approved::Kind::declinedFirst);
  EXPECT_EQ(first.decliner, "Bo");
  // The second reply gives the reason but no name, so decliner stays empty.
  EXPECT_EQ(approve(code).decliner, std::nullopt);
  // A device that someone else approved first counts as added, because the result the person
  // wanted has been reached.
  EXPECT_EQ(approve(code).kind, Approvals::Approved::Kind::added);
  auto refused = approve(code);
  EXPECT_EQ(refused.kind, Approvals::Approved::Kind::notAdded);
  // The status is kept with the result, so the caller can tell which refusal it was.
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(approve(code).kind, Approvals::Approved::Kind::notSent);
}

// The third reply is a 409 without a reason. decline reports it as notDeclined, whereas approve
// would take the same reply as added.
TEST_F(Approving, Declines) {
  gateway.answer(200).answer(409, R"({"reason":"already_approved","approver":"Cy"})").answer(409, "{}");
  std::vector<Approvals::Declined> got;
  for (int i = 0; i < 3; ++i) {
    Approvals::decline(pending, "org-1", gateway.sender(), [&](Approvals::Declined d) { got.push_back(d); });
  }
  // One result per call shows that done ran exactly once each time, and it guards the indexing
  // below.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].kind, Approvals::Declined::Kind::declined);
  EXPECT_EQ(got[1].kind, Approvals::Declined::Kind::alreadyApproved);
  EXPECT_EQ(got[1].approver, "Cy");
  EXPECT_EQ(got[2].kind, Approvals::Declined::Kind::notDeclined);
  // The optional approver goes straight into the sentence; when it is empty the text says "another
  // admin" instead.
  EXPECT_EQ(alreadyAddedLine("Desk", got[1].approver),
            "Desk was already added by Cy. To take it back out, choose Remove under Your devices.");
  EXPECT_EQ(alreadyAddedLine("Desk", std::nullopt),
            "Desk was already added by another admin. To take it back out, choose Remove under Your devices.");
}

// The joining word stands between the last two names with no comma before it, and commas separate
// the earlier ones. An empty list gives empty text, without a stray word.
TEST(ApprovalSentences, JoinedLists) {
  EXPECT_EQ(joinedList({}, "or"), "");
  EXPECT_EQ(joinedList({"A"}, "or"), "A");
  EXPECT_EQ(joinedList({"A", "B"}, "or"), "A or B");
  EXPECT_EQ(joinedList({"A", "B", "C"}, "and"), "A, B and C");
}

// Without a name, the two sentences differ: the approver's says "another admin", while the one for
// a person's own device says "an owner or admin" and adds what to do next.
TEST(ApprovalSentences, Refusals) {
  EXPECT_EQ(declinedBeforeApprovalLine("Desk", std::nullopt, "Acme"),
            "Desk was declined by another admin just before you approved it, so it stays signed out of Acme.");
  EXPECT_EQ(declinedBeforeApprovalLine("Desk", std::string("Bo"), "Acme"),
            "Desk was declined by Bo just before you approved it, so it stays signed out of Acme.");
  EXPECT_EQ(declinedOwnDeviceLine("Desk", std::nullopt, "Acme"),
            "Desk was declined by an owner or admin, so it stays signed out of Acme. Ask them to add it again later.");
}

// A failed drive decides the opening sentence: with 2 shared and 1 failed, the text speaks of the
// 1 and leaves out the 2. Drives that stay behind add their sentence after whichever opening was
// chosen.
TEST(ApprovalSentences, GrantOutcomes) {
  // Begins with a space because it is appended directly to a finished sentence.
  const std::string unshared1 = " Old stays on the device that made it. Drives made before sharing existed can't be shared: "
                                "copy it into a new drive to share it.";
  const struct {
    // With own set, 2 shared drives give the short "ready" line, but as soon as a drive stays
    // behind the counted wording is used. With nothing shared or failed, own decides between "no
    // drives on this device" and "as soon as they're shared".
    bool own;
    int64_t shared, failed;
    std::vector<std::string> stays;
    std::string want;
  } cases[] = {
      {false, 2, 1, {},
       "Desk is added, but 1 drive isn't on it yet. Your files weren't touched. This device tries again in a minute."},
      {false, 0, 3, {"Old"},
       "Desk is added, but 3 drives aren't on it yet. Your files weren't touched. This device tries again in a minute." +
           unshared1},
      {true, 2, 0, {}, "Your drives are ready on Desk."},
      {false, 1, 0, {}, "Desk is added, and 1 drive is ready on it."},
      {true, 2, 0, {"Old"}, "Desk is added, and 2 drives are ready on it." + unshared1},
      {true, 0, 0, {}, "Desk is added. There are no drives on this device to share with it yet."},
      {false, 0, 0, {}, "Desk is added. It gets the organization's drives as soon as they're shared with it."},
      {false, 0, 0, {"Old", "Older"},
       "Desk is added. Old and Older stay on the device that made them. Drives made before sharing existed can't be "
       "shared: copy each into a new drive to share it."},
  };
  for (const auto& c : cases) EXPECT_EQ(grantOutcomeLine("Desk", c.own, c.shared, c.failed, c.stays), c.want);
}

// The reason is trimmed of spaces, line breaks and full stops at its ends, since the sentence
// supplies its own full stop. Without that, the first example would end in two stops with a line
// break between.
TEST(ApprovalSentences, CouldNotAddADrive) {
  EXPECT_EQ(couldNotAddDriveLine("Photos", "the key did not open.\n"),
            "Couldn't add Photos to this device: the key did not open. Your files weren't touched.");
  EXPECT_EQ(couldNotAddDriveLine("Photos", " . no room "), "Couldn't add Photos to this device: no room. Your files weren't touched.");
}

// The braces evaluate their elements from left to right, so name is copied into the id before it
// is moved into the next member. Swapping those two would build the id from a moved-from string.
Standing::Org org(std::string name, std::string state, std::vector<std::string> own, bool team,
                  std::string role = "member") {
  return {name + "-id", std::move(name), std::move(role), std::move(state), std::move(own), team};
}

// Covers the choice between texts. Pending organisations where the person has devices name those
// devices; otherwise a team organisation asks its owners or admins; the last three cases are dead
// ends where nobody can approve for now.
TEST(WaitingScreen, EachWay) {
  // Shared by the cases in which someone else must approve. Cases that name the person's own
  // devices have instructions of their own, and dead ends have none.
  const std::string how = "Send them this code. In PELK DRIVE on their device, open Account from their photo, type it "
                          "under Add this device, and press Add device.";
  const std::string footer = "This device signs in by itself as soon as it's approved.";
  // Pairs the organisations with the complete screen. In these cases the last three values of the
  // screen move together: true, false, 3 when approval can still come, and false, true, 60 at a
  // dead end.
  struct Case {
    std::vector<Standing::Org> orgs;
    WaitingCopy want;
  };
  // Removal splits on the team flag: with it, an owner or admin can add the device back; without
  // it, the person is told to cancel and sign in again. In the case with Beta declined, Beta's
  // team flag does not help, and the text names Acme alone.
  const Case cases[] = {
      {{org("Acme", "pending", {"Laptop"}, true)},
       {"Waiting for approval",
        "You're already signed in on Laptop. To keep your files safe, approve this device from that device.",
        "On Laptop, open PELK DRIVE (on a computer, it's in the top bar's tray), open Account from your photo, type this code "
        "under Add this device, and press Add device.",
        "Don't have Laptop with you? An owner or admin of Acme can approve this device instead.", footer, true, false, 3}},
      // The same device listed in two organisations is named once.
      {{org("Acme", "pending", {"Laptop", "Desk"}, false), org("Beta", "pending", {"Laptop"}, false)},
       {"Waiting for approval",
        "You're already signed in on Laptop and Desk. To keep your files safe, approve this device from one of them.",
        "On Laptop or Desk, open PELK DRIVE (on a computer, it's in the top bar's tray), open Account from your photo, type this "
        "code under Add this device, and press Add device.",
        "Don't have Laptop or Desk with you? Nobody else in Acme or Beta can approve it, so this device waits for Laptop "
        "or Desk.",
        footer, true, false, 3}},
      // Only an approved organisation: the team texts for "your organization".
      {{org("Acme", "approved", {}, false)},
       {"Waiting for approval",
        "An owner or admin of your organization needs to approve this device. That way nobody else can add a device to "
        "your organization.",
        how, std::nullopt, footer, true, false, 3}},
      // A nobody and a team organisation: team wins and names only its own.
      {{org("Acme", "pending", {}, false), org("Beta", "pending", {}, true)},
       {"Waiting for approval",
        "An owner or admin of Beta needs to approve this device. That way nobody else can add a device to your "
        "organization.",
        how, std::nullopt, footer, true, false, 3}},
      {{org("Acme", "pending", {}, true, "owner")},
       {"Waiting for approval",
        "None of your devices are signed in to Acme any more, so an admin of Acme needs to approve this device.", how,
        std::nullopt, footer, true, false, 3}},
      {{org("Acme", "removed", {}, true)},
       {"Waiting for approval", "This device was removed from Acme earlier, so an owner or admin needs to add it back.",
        how, std::nullopt, footer, true, false, 3}},
      {{org("Acme", "removed", {}, false)},
       {"This device was removed",
        "This device was removed from Acme earlier, so your own devices can't approve it as it is, and no other owner or "
        "admin has a device signed in. Your files weren't touched. Press Cancel and sign in again: this device then asks "
        "as a new one, and any device you're signed in on can approve it.",
        std::nullopt, std::nullopt, std::nullopt, false, true, 60}},
      {{org("Acme", "pending", {}, false), org("Beta", "declined", {}, true)},
       {"Nobody can approve this device yet",
        "None of Acme's owners or admins has a device signed in right now, so there's nobody to approve this device. "
        "Your files weren't touched. When one of them signs in on a device, this device shows up there, and it signs in "
        "by itself once they approve it.",
        std::nullopt, std::nullopt, std::nullopt, false, true, 60}},
      {{org("Acme", "pending", {}, false, "owner"), org("Beta", "pending", {}, false, "owner")},
       {"No device can approve this device",
        "You're the owner of Acme and Beta, and none of your devices are signed in to them any more. A new device can "
        "only be added from one that already is, so nobody can get into Acme or Beta with your password alone. PELK "
        "can't add this device for you either: your files are locked with keys only your devices hold, and PELK never "
        "has them. Your files weren't touched.",
        std::nullopt, std::nullopt, std::nullopt, false, true, 60}},
  };
  // The expected explanation serves as the failure label, as the cases have no names.
  for (const auto& c : cases) EXPECT_EQ(WaitingCopy::make(c.orgs, true), c.want) << c.want.why;
  // One organisation takes "it" where the two in the last case take "them", so the wording follows
  // the count.
  EXPECT_NE(WaitingCopy::make({org("Acme", "pending", {}, false, "owner")}, true).why.find("You're the owner of Acme, and "
                                                                                   "none of your devices are signed in to it any more."),
            std::string::npos);
}

// The first line sets the condition: one pending organisation, the member role and no devices of
// one's own. The others change one point each (role, own device, state, a second organisation),
// and each change removes the headline.
TEST(WaitingScreen, Headline) {
  EXPECT_EQ(joiningHeadline({org("Acme", "pending", {}, true)}), "You're joining Acme.");
  EXPECT_EQ(joiningHeadline({org("Acme", "pending", {}, true, "owner")}), std::nullopt);
  EXPECT_EQ(joiningHeadline({org("Acme", "pending", {"Laptop"}, true)}), std::nullopt);
  EXPECT_EQ(joiningHeadline({org("Acme", "removed", {}, true)}), std::nullopt);
  EXPECT_EQ(joiningHeadline({org("Acme", "pending", {}, true), org("Beta", "pending", {}, true)}), std::nullopt);
}

// Only "a" and "e" belong to the same identity, are approved somewhere and are not the asking
// device. "b" has an empty approved_in, "c" belongs to someone else, and "d" names no identity and
// so does not match.
TEST(WaitingScreen, OtherApprovedDevices) {
  const std::string body = R"({"devices":[
    {"id":"me","identity_id":"id_ana","approved_in":["o"],"name":"This one"},
    {"id":"a","identity_id":"id_ana","approved_in":["o"]},
    {"id":"b","identity_id":"id_ana","approved_in":[],"name":"Fresh"},
    {"id":"c","identity_id":"id_bo","approved_in":["o"],"name":"Bo's"},
    {"id":"d","approved_in":["o"],"name":"Nobody's"},
    {"id":"e","identity_id":"id_ana","approved_in":["o"],"name":"Desk"}]})";
  // The unnamed "a" gets a stand-by name rather than being dropped, and the order of the list is
  // kept.
  EXPECT_EQ(otherApprovedMacNames(body, "me", "id_ana"), (std::vector<std::string>{"Unnamed device", "Desk"}));
  // An unreadable body gives nullopt, which a caller can tell from an empty list of devices.
  EXPECT_EQ(otherApprovedMacNames("[]", "me", "id_ana"), std::nullopt);
}

}  // namespace
}  // namespace pelk::app::account
