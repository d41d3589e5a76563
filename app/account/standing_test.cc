// Standing replies and what they mean for the wait, the withdraw call and its reader, what the
// device list says of a device, the owed withdraw's schedule and how its answers are settled over a
// vault in memory and a scripted gateway, and the two approved-before sentences.
#include <gtest/gtest.h>

#include <memory>

#include "app/account/standing.h"
#include "app/account/testing/memory_keychain.h"
#include "app/account/testing/scripted_gateway.h"
#include "app/account/withdraw.h"
#include "platform/desktop/testing/log_capture.h"

namespace pelk::app::account {
namespace {

using testing::MemoryKeychain;
using testing::ScriptedGateway;
using SA = StandingAnswer;

// Unreadable compares its text too, so these must match the wording in readStanding exactly. The
// first is for a body or row of the wrong shape, the second for a row object whose fields are
// missing or mistyped.
const SA kUndecoded{SA::Unreadable{"a standing that did not decode"}};
const SA kBadRow{SA::Unreadable{"a standing row missing a field"}};

TEST(Standing, RepliesRead) {
  // The name and role here are the defaults of Standing::Org spelled out, so changing a default
  // there fails this test.
  Standing::Org defaults{"o1", "your organization", "member", "pending", {}, false};
  Standing::Org full{"o2", "Acme", "owner", "removed", {"Ana's laptop", "Desk"}, true};
  const struct {
    long status;
    std::string body;
    SA want;
  } cases[] = {
      {200, R"({"orgs": []})", {SA::Orgs{}}},
      {200, "{}", kUndecoded},
      {200, "not json", kUndecoded},
      {200, R"({"orgs": {}})", kUndecoded},
      {200, R"({"orgs": [7]})", kUndecoded},
      {200, R"({"orgs": [{"org_id":"o1","state":"pending","own_approvers":[],"team_approvers":false}]})",
       {SA::Orgs{{defaults}}}},
      // Names and roles of another type take their defaults.
      {200, R"({"orgs": [{"org_id":"o1","state":"pending","own_approvers":[],"team_approvers":false,"name":3,"role":null}]})",
       {SA::Orgs{{defaults}}}},
      {200,
       R"({"orgs": [{"org_id":"o2","state":"removed","own_approvers":["Ana's laptop","Desk"],"team_approvers":true,)"
       R"("name":"Acme","role":"owner"}]})",
       {SA::Orgs{{full}}}},
      // One bad row spoils the whole answer, even after a good one.
      {200,
       R"({"orgs": [{"org_id":"o1","state":"pending","own_approvers":[],"team_approvers":false},)"
       R"({"org_id":"o2","state":"pending","own_approvers":[],"team_approvers":"yes"}]})",
       kBadRow},
      {200, R"({"orgs": [{}]})", kBadRow},
      {200, R"({"orgs": [{"org_id":"o1","state":"pending","own_approvers":[1],"team_approvers":false}]})", kBadRow},
      {500, "{}", {SA::Unreadable{"HTTP 500"}}},
      {404, "{}", {SA::RouteMissing{}}},
      {401, "{}", {SA::Refused{}}},
  };
  for (const auto& c : cases) EXPECT_EQ(readStanding(c.status, c.body), c.want) << c.status << " " << c.body;
  EXPECT_EQ(standingCall("dev-1"), (ControlPlane::Call{"GET", "/v1/devices/dev-1/standing", {}}));
}

TEST(Standing, WhatAReadStandingMeansForTheWait) {
  // The id is derived from the name, so a declined outcome that gave the id instead of the name
  // would not match.
  auto org = [](std::string name, std::string state) { return Standing::Org{"id-" + name, name, "member", state, {}, true}; };
  using K = StandingOutcome::Kind;
  const struct {
    std::vector<Standing::Org> orgs;
    StandingOutcome want;
  } cases[] = {
      {{}, {K::noOrganization}},
      {{org("A", "pending")}, {K::waiting}},
      {{org("A", "declined"), org("B", "pending")}, {K::waiting}},
      {{org("A", "declined"), org("B", "removed")}, {K::waiting}},
      {{org("A", "declined"), org("B", "approved"), org("C", "pending")}, {K::approved}},
      {{org("A", "declined")}, {K::declined, std::string("A")}},
      {{org("A", "declined"), org("B", "declined")}, {K::declined}},
      {{org("A", "Declined")}, {K::waiting}},  // any other word counts as waiting
  };
  for (const auto& c : cases) EXPECT_EQ(outcomeOf(Standing{c.orgs}), c.want) << c.orgs.size();
}

TEST(Withdraw, CallsAndAnswers) {
  EXPECT_EQ(withdrawCall("dev-1", std::nullopt), (ControlPlane::Call{"POST", "/v1/devices/dev-1/withdraw", {}}));
  // A call without a web session has an empty body map, and that still has to go out as a JSON
  // object, not as no body.
  EXPECT_EQ(*callBodyJSON(withdrawCall("dev-1", std::nullopt)), "{}");
  EXPECT_EQ(withdrawCall("dev-1", std::string("ws")).body, (std::map<std::string, std::string>{{"web_session", "ws"}}));
  EXPECT_EQ(readWithdrawn(R"({"withdrawn": true})"), true);
  EXPECT_EQ(readWithdrawn(R"({"withdrawn": false})"), false);
  // Only a JSON boolean counts. The text "true" and the number 1 give none, which keeps an unclear
  // reply apart from a plain false.
  for (const char* body : {R"({"withdrawn": "true"})", "{}", "[true]", "", R"({"withdrawn": 1})"}) {
    EXPECT_EQ(readWithdrawn(body), std::nullopt) << body;
  }
}

// The wait is 20 seconds doubled for each try after the first, capped at 600: try 5 gives 320, and
// try 6 would give 640 but stops at 600. The counts of 60 and above are there because 20 doubled
// that often no longer fits a signed 64-bit integer.
TEST(Withdraw, WaitsGrowThenStayAtTenMinutes) {
  const struct {
    int64_t tries;
    double seconds;
  } cases[] = {{1, 20}, {2, 40}, {3, 80}, {4, 160}, {5, 320}, {6, 600}, {7, 600}, {60, 600}, {64, 600}, {10000, 600}};
  for (const auto& c : cases) EXPECT_EQ(OwedWithdraw::waitAfter(c.tries), c.seconds) << c.tries;
}

// An empty address is replaced by "your account" at each place the address would appear, so both
// sentences still read properly.
TEST(Withdraw, TheTwoSentences) {
  EXPECT_EQ(approvedBeforeWithdrawLine("ana@example.test"),
            "This device was approved for ana@example.test just before it came off the waiting list, so it stays set up for "
            "that account. Your files weren't touched. Press Continue as ana@example.test to use it. To use a different "
            "account here, continue as ana@example.test first and choose Remove this device under Your devices.");
  EXPECT_EQ(approvedBeforeWithdrawLine(""),
            "This device was approved for your account just before it came off the waiting list, so it stays set up for "
            "that account. Your files weren't touched. Press Continue as your account to use it. To use a different "
            "account here, continue as your account first and choose Remove this device under Your devices.");
  EXPECT_EQ(justApprovedLine("ana@example.test"),
            "This device was just approved for ana@example.test, so it can't switch accounts from here. It finishes "
            "signing in as ana@example.test in a moment. To use a different account after that, sign out under Your devices.");
  EXPECT_EQ(justApprovedLine(""),
            "This device was just approved for your account, so it can't switch accounts from here. It finishes signing "
            "in as your account in a moment. To use a different account after that, sign out under Your devices.");
}

TEST(Withdraw, WhatTheDeviceListSaysOfADevice) {
  // Lists dev-1 twice with different approvals, so the result shows which entry was used.
  const std::string listed = R"({"devices":[{"id":"other","approved_in":[]},{"id":"dev-1","approved_in":["o1"]},)"
                             R"({"id":"dev-1","approved_in":[]}]})";
  const struct {
    long status;
    std::string body;
    // Three answers: true when the device is listed with an approval, false when a readable list
    // does not contain it, and none when nothing can be concluded. A device listed with an empty
    // approved_in is none, not false, and so is a list with an entry that is not an object.
    std::optional<bool> approved;
  } cases[] = {
      {200, listed, true},  // the first entry with the id counts
      {200, R"({"devices":[{"id":"dev-1","approved_in":[]}]})", std::nullopt},
      {200, R"({"devices":[{"id":"dev-1"}]})", std::nullopt},
      {200, R"({"devices":[{"id":"dev-1","approved_in":[7]}]})", std::nullopt},
      {200, R"({"devices":[{"id":"dev-2","approved_in":["o1"]}]})", false},
      {200, R"({"devices":[]})", false},
      {200, R"({"devices":[1]})", std::nullopt},
      {200, "{}", std::nullopt},
      {200, "not json", std::nullopt},
      {500, listed, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(deviceApprovalFrom(c.status, c.body, "dev-1"), c.approved) << c.body;
}

// Runs owed withdraws over a vault in memory, a gateway that gives scripted replies, and a clock
// the test sets by hand. A test keeps a record, scripts the replies, moves the clock and sends,
// then compares the settled result, the vault and the log. Each test gets a fresh set of these
// members.
class OwedWithdraws : public ::testing::Test {
 protected:
  std::optional<PendingWithdraw> stored() { return PendingWithdraw::load(vault); }
  // Sends what is due now, kept as it is in the vault; none when nothing was due.
  std::optional<OwedWithdraw::Settled> retry() {
    // No record is passed in, so whatever is due comes from the vault, with the tries and the
    // earliest time the last failure wrote there.
    auto due = OwedWithdraw::dueNow(std::nullopt, vault, now);
    if (!due) return std::nullopt;
    return sendNow(*due, true);
  }
  OwedWithdraw::Settled sendNow(const PendingWithdraw& r, bool kept) {
    std::optional<OwedWithdraw::Settled> got;
    // The clock is a callback reading the member, so assigning to now is enough to move time. The
    // result is captured by reference to a local, so the settling callback has to run before send
    // returns; the check below fails if it did not.
    OwedWithdraw::send(r, kept, gateway.sender(), vault, [this] { return now; }, [&](OwedWithdraw::Settled s) { got = s; });
    EXPECT_TRUE(got);
    return got.value_or(OwedWithdraw::Settled{});
  }

  // Declared before the vault because the vault is built from it. The tests keep this pointer to
  // make single keychain operations refuse.
  std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
  KeychainSecrets vault{keychain};
  ScriptedGateway gateway;
  double now = 1000;
  PendingWithdraw record = OwedWithdraw::owed("dev-1", "signin-tok", std::string("ws"), "id_ana");
  desktop::testing::LogCapture captured;
};

// Walks one record through three failures and a success. Each wait is counted from the moment of
// the failure: at 1000 it becomes 1020, at 1020 it becomes 1060, and at 2000 it becomes 2080.
TEST_F(OwedWithdraws, FailuresSpaceOutTheSendsUntilOneIsSettled) {
  gateway.answer(503).fail(GatewayCallError(GatewayRetry::Error(GatewayRetry::Offline{})));
  // Stored so the end of the test can show that a successful withdraw also clears this device's
  // id.
  ASSERT_TRUE(vault.write("dev-1", kDeviceIDAccount).ok());
  ASSERT_TRUE(OwedWithdraw::keep(record, vault));
  EXPECT_EQ(OwedWithdraw::dueNow(record, vault, now), record) << "a new record is due at once";
  EXPECT_EQ(sendNow(record, true), (OwedWithdraw::Settled{OwedWithdraw::Settled::Kind::failed, 503, true}));
  ASSERT_TRUE(stored());
  EXPECT_EQ(stored()->tries, 1);
  EXPECT_EQ(stored()->notBefore, 1020);
  EXPECT_EQ(captured.matching("PELK refused to take this Mac off the waiting list: HTTP 503; trying again later").size(), 1u);
  // Not yet due: nothing is sent.
  now = 1019;
  // One second short of the stored 1020. The count of sent requests stays at one, which shows the
  // gateway was not asked.
  EXPECT_FALSE(retry());
  EXPECT_EQ(gateway.sent().size(), 1u);
  // The limit is inclusive: a record is due when the clock equals its earliest time.
  now = 1020;
  // Uses up the second scripted reply, the offline failure. It counts as a try just as the HTTP
  // 503 did, so the wait grows to 40 seconds.
  EXPECT_EQ(retry()->kind, OwedWithdraw::Settled::Kind::failed);
  EXPECT_EQ(stored()->tries, 2);
  EXPECT_EQ(stored()->notBefore, 1060);
  EXPECT_EQ(captured.matching("could not take this Mac off the waiting list: offline").size(), 1u);
  // A third failure: 80 seconds after it.
  gateway.answer(500);
  // Well past the 1060 at which the record came due, so the 2080 expected below can only be
  // counted from this send, not from the old due time.
  now = 2000;
  retry();
  EXPECT_EQ(stored()->tries, 3);
  EXPECT_EQ(stored()->notBefore, 2080);
  gateway.answer(200, R"({"withdrawn": true})");
  now = 3000;
  EXPECT_EQ(retry()->kind, OwedWithdraw::Settled::Kind::withdrawn);
  EXPECT_FALSE(stored());
  EXPECT_FALSE(vault.read(kDeviceIDAccount)->has_value());
  EXPECT_EQ(captured.matching("this Mac is off the waiting list (try 4)").size(), 1u) << "the try is tries plus one";
  // This record was read back from the vault, so the match also shows that the device id and web
  // session were kept through the failed tries.
  EXPECT_EQ(gateway.sent().back(), withdrawCall("dev-1", std::string("ws")));
  EXPECT_FALSE(retry());
}

// Each answer settled with the record still owed, with another device's record kept instead (the
// device waits again, or a newer withdraw replaced it), and with none kept.
TEST_F(OwedWithdraws, AnswersAreSettledAgainstTheVaultAsItIsWhenTheyArrive) {
  using K = OwedWithdraw::Settled::Kind;
  enum class Vault { owed, other, none };
  const struct {
    long status;  // 0: no answer
    const char* body;
    Vault vault;
    K kind;
    bool recordLeft;    // this device's record still kept
    bool deviceIDKept;
    const char* line;
  } cases[] = {
      {200, R"({"withdrawn": true})", Vault::owed, K::withdrawn, false, false, "off the waiting list (try 1)"},
      {200, R"({"withdrawn": "yes"})", Vault::owed, K::withdrawn, false, false, "off the waiting list (try 1)"},
      {200, R"({"withdrawn": false})", Vault::owed, K::notWithdrawn, false, true, nullptr},
      {200, R"({"withdrawn": true})", Vault::other, K::retired, false, true, "so the row it waits on is retired"},
      {200, R"({"withdrawn": true})", Vault::none, K::retired, false, true, "so the row it waits on is retired"},
      {401, R"({"reason": "expired"})", Vault::owed, K::tokenEnded, false, true, "withdraw was sent with ran out"},
      {401, R"({"reason": "expired"})", Vault::other, K::tokenEnded, false, true, "withdraw was sent with ran out"},
      {404, "{}", Vault::owed, K::failed, true, true, "HTTP 404; trying again later"},
      {409, "{}", Vault::other, K::failed, false, true, "was no longer owed (this Mac is waiting on that row again)"},
      {0, "", Vault::none, K::failed, false, true, "was no longer owed (this Mac is waiting on that row again)"},
  };
  // Stands for a record that took the place of the sent one. It names dev-2, so settling the
  // answer for dev-1 must not touch it.
  const PendingWithdraw other = OwedWithdraw::owed("dev-2", "t2", std::nullopt, "id_bo");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body + " " + std::to_string(static_cast<int>(c.vault)));
    // A new capture for each case, since several cases expect the same line and the check is for
    // exactly one match.
    desktop::testing::LogCapture log;
    (void)vault.remove(kPendingWithdrawAccount);
    if (c.vault == Vault::owed) {
      ASSERT_TRUE(OwedWithdraw::keep(record, vault));
    } else if (c.vault == Vault::other) {
      ASSERT_TRUE(OwedWithdraw::keep(other, vault));
    }
    // Written again each time because a case that settles as withdrawn removes it.
    ASSERT_TRUE(vault.write("dev-1", kDeviceIDAccount).ok());
    if (c.status) {
      gateway.answer(c.status, c.body);
    } else {
      gateway.fail(GatewayCallError(GatewayRetry::Error(GatewayRetry::Cancelled{})));
    }
    // Sent as kept in every case, even where the vault holds another record or none. What differs
    // between the cases is therefore only what the vault shows when the answer is settled.
    const OwedWithdraw::Settled got = sendNow(record, true);
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(got.status, c.status);
    // Tells whether the record was still owed when the answer came, not whether it remains
    // afterwards: a withdrawn case has owed true and yet leaves no record.
    EXPECT_EQ(got.owed, c.vault == Vault::owed);
    // A record survives only where it was owed and the send failed, as with the 404. A final
    // answer, be it withdrawn, not withdrawn or an ended token, removes it.
    EXPECT_EQ(OwedWithdraw::owes(vault, "dev-1"), c.recordLeft);
    if (c.vault == Vault::other) {
      EXPECT_EQ(stored(), other) << "another device's record is left alone";
    }
    // The id goes only when the withdraw took effect while still owed. In the retired cases the
    // gateway also said withdrawn, but the device has to keep its id.
    EXPECT_EQ(vault.read(kDeviceIDAccount)->has_value(), c.deviceIDKept);
    if (c.line) {
      EXPECT_EQ(log.matching(c.line).size(), 1u);
    }
  }
  // The device id is left alone when it names another device by now.
  ASSERT_TRUE(OwedWithdraw::keep(record, vault));
  // The record is owed for dev-1 and its withdraw succeeds, but the stored id is now dev-2, and
  // removing that would lose another device's id.
  ASSERT_TRUE(vault.write("dev-2", kDeviceIDAccount).ok());
  gateway.answer(200, R"({"withdrawn": true})");
  sendNow(record, true);
  EXPECT_EQ(**vault.read(kDeviceIDAccount), "dev-2");
}

TEST_F(OwedWithdraws, ARecordTheVaultWouldNotKeepIsSentOnceAndForgotten) {
  keychain->add_status = -25308;
  EXPECT_FALSE(OwedWithdraw::keep(record, vault));
  EXPECT_EQ(captured.matching("could not remember this Mac's withdraw; trying it once now: ").size(), 1u);
  // Writes work again from here, so the empty vault checked below shows that send chose not to
  // store the record, not that the keychain refused it.
  keychain->add_status.reset();
  gateway.answer(500).answer(200, R"({"withdrawn": true})");
  // With kept false there is no stored record to compare with, so an empty vault still counts as
  // owed.
  EXPECT_TRUE(sendNow(record, false).owed) << "owed while no other withdraw was kept";
  EXPECT_FALSE(stored()) << "nothing is written after it";
  ASSERT_TRUE(vault.write("dev-1", kDeviceIDAccount).ok());
  // Takes the second scripted reply. A record that was never stored still clears the device id
  // when its withdraw succeeds.
  EXPECT_EQ(sendNow(record, false).kind, OwedWithdraw::Settled::Kind::withdrawn);
  EXPECT_FALSE(vault.read(kDeviceIDAccount)->has_value());
}

TEST_F(OwedWithdraws, AFailedWriteBackIsLoggedAndLeavesTheRecordAsItWas) {
  ASSERT_TRUE(OwedWithdraw::keep(record, vault));
  // Set after the record is kept, so the first write succeeds and only the one that follows the
  // failed send is refused.
  keychain->update_status = -25308;
  gateway.answer(500);
  sendNow(record, true);
  EXPECT_EQ(
      captured.matching("could not remember this Mac's withdraw for later; it stays listed until declined: ").size(), 1u);
  keychain->update_status.reset();
  // Equal to the record as first kept, so neither the new try count nor the later time reached the
  // vault.
  EXPECT_EQ(stored(), record);
}

}  // namespace
}  // namespace pelk::app::account
