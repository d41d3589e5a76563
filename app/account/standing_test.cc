// Standing replies, the withdraw call and its reader, the owed withdraw's schedule and steps over
// a vault in memory and a scripted gateway, and the two approved-before sentences.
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

const SA kUndecoded{SA::Unreadable{"a standing that did not decode"}};
const SA kBadRow{SA::Unreadable{"a standing row missing a field"}};

TEST(Standing, RepliesRead) {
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

TEST(Withdraw, CallsAndAnswers) {
  EXPECT_EQ(withdrawCall("dev-1", std::nullopt), (ControlPlane::Call{"POST", "/v1/devices/dev-1/withdraw", {}}));
  EXPECT_EQ(*callBodyJSON(withdrawCall("dev-1", std::nullopt)), "{}");
  EXPECT_EQ(withdrawCall("dev-1", std::string("ws")).body, (std::map<std::string, std::string>{{"web_session", "ws"}}));
  EXPECT_EQ(readWithdrawn(R"({"withdrawn": true})"), true);
  EXPECT_EQ(readWithdrawn(R"({"withdrawn": false})"), false);
  for (const char* body : {R"({"withdrawn": "true"})", "{}", "[true]", "", R"({"withdrawn": 1})"}) {
    EXPECT_EQ(readWithdrawn(body), std::nullopt) << body;
  }
}

TEST(Withdraw, WaitsGrowThenStayAtTenMinutes) {
  const struct {
    int64_t tries;
    double seconds;
  } cases[] = {{1, 20}, {2, 40}, {3, 80}, {4, 160}, {5, 320}, {6, 600}, {7, 600}, {60, 600}, {64, 600}, {10000, 600}};
  for (const auto& c : cases) EXPECT_EQ(OwedWithdraw::waitAfter(c.tries), c.seconds) << c.tries;
}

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

class OwedWithdraws : public ::testing::Test {
 protected:
  OwedWithdraw::Pieces pieces() {
    OwedWithdraw::Pieces p;
    p.vault = vault;
    p.senderFor = [this](const std::string& token) {
      tokens.push_back(token);
      return gateway.sender();
    };
    p.now = [this] { return now; };
    return p;
  }
  std::optional<PendingWithdraw> stored() { return PendingWithdraw::load(vault); }
  OwedWithdraw::Attempt run(bool first) {
    std::optional<OwedWithdraw::Attempt> got;
    if (first) {
      OwedWithdraw::start(record, pieces(), [&](OwedWithdraw::Attempt a) { got = a; });
    } else {
      OwedWithdraw::retry(pieces(), [&](OwedWithdraw::Attempt a) { got = a; });
    }
    EXPECT_TRUE(got);
    return got.value_or(OwedWithdraw::Attempt{});
  }

  std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
  KeychainSecrets vault{keychain};
  ScriptedGateway gateway;
  std::vector<std::string> tokens;
  double now = 1000;
  PendingWithdraw record = OwedWithdraw::owed("dev-1", "signin-tok", std::string("ws"), "id_ana");
  desktop::testing::LogCapture captured;
};

TEST_F(OwedWithdraws, RefusalsSpaceOutTheAttemptsUntilOneIsTaken) {
  gateway.answer(503).fail(GatewayCallError(GatewayRetry::Error(GatewayRetry::Offline{})));
  ASSERT_TRUE(vault.write("dev-1", kDeviceIDAccount).ok());
  auto a = run(true);
  EXPECT_EQ(a.outcome, OwedWithdraw::Outcome::refused);
  ASSERT_TRUE(stored());
  EXPECT_EQ(stored()->tries, 1);
  EXPECT_EQ(stored()->notBefore, 1020);
  EXPECT_EQ(a.record, stored());
  // Not yet due: nothing is sent.
  now = 1019;
  EXPECT_EQ(run(false).outcome, OwedWithdraw::Outcome::notDue);
  EXPECT_EQ(gateway.sent().size(), 1u);
  now = 1020;
  EXPECT_EQ(run(false).outcome, OwedWithdraw::Outcome::refused);
  EXPECT_EQ(stored()->tries, 2);
  EXPECT_EQ(stored()->notBefore, 1060);
  // A third refusal: 80 seconds after it.
  gateway.answer(500);
  now = 2000;
  run(false);
  EXPECT_EQ(stored()->tries, 3);
  EXPECT_EQ(stored()->notBefore, 2080);
  gateway.answer(200, R"({"withdrawn": true})");
  now = 3000;
  EXPECT_EQ(run(false).outcome, OwedWithdraw::Outcome::withdrawn);
  EXPECT_FALSE(stored());
  EXPECT_FALSE(vault.read(kDeviceIDAccount)->has_value());
  EXPECT_EQ(tokens, std::vector<std::string>(4, "signin-tok"));
  EXPECT_EQ(gateway.sent().back(), withdrawCall("dev-1", std::string("ws")));
  EXPECT_EQ(run(false).outcome, OwedWithdraw::Outcome::notOwed);
}

TEST_F(OwedWithdraws, AnswersThatEndTheDebt) {
  const struct {
    long status;
    const char* body;
    OwedWithdraw::Outcome outcome;
    bool deviceIDKept;
  } cases[] = {
      {200, R"({"withdrawn": true})", OwedWithdraw::Outcome::withdrawn, false},
      {200, R"({"withdrawn": "yes"})", OwedWithdraw::Outcome::withdrawn, false},  // unreadable counts as done
      {200, R"({"withdrawn": false})", OwedWithdraw::Outcome::notWithdrawn, true},
      {401, R"({"reason": "expired"})", OwedWithdraw::Outcome::tokenEnded, true},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(vault.write("dev-1", kDeviceIDAccount).ok());
    gateway.answer(c.status, c.body);
    EXPECT_EQ(run(true).outcome, c.outcome) << c.body;
    EXPECT_FALSE(stored()) << c.body;
    EXPECT_EQ(vault.read(kDeviceIDAccount)->has_value(), c.deviceIDKept) << c.body;
  }
  // The device id is left alone when it names another device by now.
  ASSERT_TRUE(vault.write("dev-2", kDeviceIDAccount).ok());
  gateway.answer(200, R"({"withdrawn": true})");
  run(true);
  EXPECT_EQ(**vault.read(kDeviceIDAccount), "dev-2");
}

TEST_F(OwedWithdraws, AFailedFirstWriteIsTriedOnceAndForgotten) {
  keychain->add_status = -25308;
  gateway.answer(500);
  EXPECT_EQ(run(true).outcome, OwedWithdraw::Outcome::refused);
  EXPECT_EQ(gateway.sent().size(), 1u);
  keychain->add_status.reset();
  EXPECT_FALSE(stored());
  EXPECT_EQ(captured.matching("could not remember this Mac's withdraw; trying it once now: ").size(), 1u);
}

TEST_F(OwedWithdraws, AFailedWriteBackIsLoggedAndARecordNoLongerOwedIsDropped) {
  gateway.answer(500);
  run(true);
  keychain->update_status = -25308;
  gateway.answer(500);
  now = 5000;
  EXPECT_EQ(run(false).record, std::nullopt);
  EXPECT_EQ(
      captured.matching("could not remember this Mac's withdraw for later; it stays listed until declined: ").size(), 1u);
  keychain->update_status.reset();
  auto p = pieces();
  p.waitsOnAgain = [](const PendingWithdraw& w) { return w.device == "dev-1"; };
  gateway.answer(500);
  std::optional<OwedWithdraw::Attempt> got;
  OwedWithdraw::retry(p, [&](OwedWithdraw::Attempt a) { got = a; });
  ASSERT_TRUE(got);
  EXPECT_EQ(got->outcome, OwedWithdraw::Outcome::refused);
  EXPECT_FALSE(stored());
}

}  // namespace
}  // namespace pelk::app::account
