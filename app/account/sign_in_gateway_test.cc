// The browser leg and the enrolment against the gateway stand-in on loopback, sent with the
// account sender over the live link; results arrive on the test's GUI thread.
#include <gtest/gtest.h>

#include <QObject>

#include <memory>

#include "app/account/browser_auth.h"
#include "app/account/browser_opener.h"
#include "app/account/enrolment.h"
#include "app/account/gateway_call.h"
#include "app/account/testing/memory_keychain.h"
#include "app/account/testing/print_errors.h"
#include "app/account/testing/qt_loop.h"
#include "platform/desktop/testing/log_capture.h"
#include "platform/files.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::app::account {
namespace {

using testing::awaitResult;
using testing::MemoryKeychain;
using SIE = SignInError;

// Only call() hands this note to the sender; sender(), which enrolment uses, passes none.
const std::string kNote = "Waiting for the internet to come back. We'll finish signing you in as soon as it does.";

// Turns any result into a text for failure messages. The visitor picks its branch by type at
// compile time, so an alternative that is neither a sign-in error nor a retry error falls to the
// last one.
std::string errorOf(const GatewayCallResult& r) {
  if (r.ok()) return "(answered)";
  return std::visit([](const auto& e) -> std::string {
    if constexpr (std::is_same_v<std::decay_t<decltype(e)>, SignInError>) return e.description();
    else if constexpr (std::is_same_v<std::decay_t<decltype(e)>, GatewayRetry::Error>) return GatewayRetry::describe(e);
    else return "serialisation";
  }, r.error());
}

class AtTheStandin : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::guiApp();
    std::string why;
    gateway = standin::Standin::start_in(dir.path(), &why);
    ASSERT_TRUE(gateway) << why;
    base = gateway->base();
    // Only Ana is given a web session; the browser leg expects "ws_ana" back from the code
    // exchange.
    gateway->add_person({"id_ana", "ana@example.test", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         std::string("ws_ana")});
    gateway->add_person({"id_bo", "bo@example.test"});
  }

  // One call of the account sender, awaited on the GUI thread.
  GatewayCallResult call(const ControlPlane::Call& c, const std::string& token = "") {
    AccountSide side{&context, GatewayRetry::Link::live(), [](const std::optional<std::string>&) {},
                     [](const std::string&, long, const std::string&) {}};
    auto got = awaitResult<GatewayCallResult>(
        [&](auto done) { gatewayCall(side, c, token, base, kNote, done); });
    EXPECT_TRUE(got);
    return got ? std::move(*got) : GatewayCallResult(Err(GatewayCallError(SIE{SIE::Bare::timedOut})));
  }

  // The account sender bound to the gateway and a sign-in token, as enrolment is given it.
  AccountSend sender(std::string token) {
    // The token is captured by value because the returned function outlives the argument. The
    // fixture is captured by pointer, so it has to outlive every call made through the sender.
    return [this, token](const ControlPlane::Call& c, std::function<void(GatewayCallResult)> done) {
      AccountSide side{&context, GatewayRetry::Link::live(), [](const std::optional<std::string>&) {},
                       [](const std::string&, long, const std::string&) {}};
      gatewayCall(side, c, token, base, std::nullopt, std::move(done));
    };
  }

  // An opener of the test's that records the URL it is given.
  BrowserOpener recordingOpener() {
    const std::string path = dir.join("open");
    // The script writes its first argument to the file "opened". printf with '%s' adds no newline
    // and leaves percent signs in the URL alone, so the text can be compared with the page
    // exactly. Mode 0700 makes the script executable.
    EXPECT_TRUE(platform::replace_file(path, "#!/bin/sh\nprintf '%s' \"$1\" > " + dir.join("opened") + "\n", 0700).ok());
    return {path};
  }
  // An opener that never ran gives an empty text, which fails the comparison in the test.
  std::string opened() {
    auto text = platform::read_file(dir.join("opened"));
    return text.ok() ? *text : "";
  }

  pelk::testing::TempDir dir{"sign-in"};
  std::unique_ptr<standin::Standin> gateway;
  std::string base;
  QObject context;
  desktop::testing::LogCapture captured;
};

// One attempt ties the steps together: its challenge and state go out in the page's URL, the state
// comes back in the callback, and its verifier is first sent with the code exchange.
TEST_F(AtTheStandin, TheBrowserLegEndToEnd) {
  auto answered = call(BrowserAuth::configCall());
  ASSERT_TRUE(answered.ok()) << errorOf(answered);
  auto config = BrowserAuth::readConfig(static_cast<int>(answered->status), answered->body);
  ASSERT_TRUE(config.ok()) << config.error().description();
  // Names under .invalid are reserved and never resolve, so this address cannot lead to a real
  // sign-in page.
  EXPECT_EQ(*config, (BrowserAuth::Config{"standin-client", "https://sign-in.invalid/authorize"}));

  const BrowserAuth::Attempt attempt = BrowserAuth::newAttempt();
  auto page = BrowserAuth::signInPageURL(*config, attempt, base, std::string("ana@example.test"));
  ASSERT_TRUE(page.ok());
  BrowserAuth::CallbackGate gate;
  const BrowserAuth::Date now = std::chrono::system_clock::now();
  // The gate has to know the attempt before the page opens, or a quick callback would find nothing
  // waiting.
  gate.begin(attempt, now);
  ASSERT_TRUE(openSignInPage(*page, recordingOpener()).ok());
  // Read as soon as openSignInPage returns, so the test relies on the opener having finished by
  // then.
  ASSERT_EQ(opened(), *page);

  // The provider and the gateway's return page, as the stand-in stands in for them.
  auto items = UrlParts::parse(opened())->queryItems();
  ASSERT_TRUE(items);
  EXPECT_EQ(queryValue("redirect_uri", *items), base + "/auth/return");
  // Challenge and state are taken from the opened URL, not from the attempt. If the URL carried
  // wrong ones, the gate or the exchange below would refuse.
  const standin::MintedCode minted =
      gateway->mint_code("id_ana", *queryValue("code_challenge", *items), *queryValue("state", *items));
  // Time is passed in rather than read from the clock, so thirty seconds of waiting cost the test
  // nothing.
  const BrowserAuth::Callback back = gate.receive(minted.callback_url, now + std::chrono::seconds(30));
  const auto* answer = std::get_if<BrowserAuth::Callback::Answer>(&back.value);
  ASSERT_TRUE(answer && answer->code.ok()) << minted.callback_url;
  EXPECT_EQ(*answer->code, minted.code);

  auto exchanged = call(BrowserAuth::codeExchangeCall(*answer->code, attempt.verifier));
  ASSERT_TRUE(exchanged.ok()) << errorOf(exchanged);
  auto identity = BrowserAuth::readIdentity(static_cast<int>(exchanged->status), exchanged->body);
  ASSERT_TRUE(identity.ok()) << identity.error().description();
  EXPECT_EQ(identity->identityID, "id_ana");
  EXPECT_EQ(identity->email, "ana@example.test");
  EXPECT_EQ(identity->webSession, "ws_ana");
  EXPECT_FALSE(identity->token.empty());

  // A second callback finds no attempt waiting.
  EXPECT_EQ(gate.receive(minted.callback_url, now),
            (BrowserAuth::Callback{BrowserAuth::Callback::Rejected{
                "no sign-in is waiting (cancelled, timed out, or already answered)"}}));
  // A fresh code exchanged with another attempt's verifier is refused, and it is spent by that.
  const BrowserAuth::Attempt other = BrowserAuth::newAttempt();
  const standin::MintedCode fresh = gateway->mint_code("id_ana", attempt.challenge, attempt.state);
  // The order matters. The wrong verifier is refused and uses up the code; the right one, which
  // would have been accepted for an unspent code, is then refused as well.
  for (const std::string& verifier : {other.verifier, attempt.verifier}) {
    auto wrong = call(BrowserAuth::codeExchangeCall(fresh.code, verifier));
    // A refused exchange is still an answered call: the refusal is in the status and body, and
    // readIdentity turns it into an error.
    ASSERT_TRUE(wrong.ok()) << errorOf(wrong);
    auto refused = BrowserAuth::readIdentity(static_cast<int>(wrong->status), wrong->body);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), (SIE{SIE::Refused{"invalid_grant"}}));
  }

  // Neither request carried a bearer token, and no log line carries a secret of the sign-in.
  for (const standin::Logged& r : gateway->requests()) {
    if (r.route == "auth/config" || r.route == "auth/exchange") {
      EXPECT_FALSE(r.header("authorization")) << r.route;
    }
  }
  // The capture holds the lines of the whole test, so the refused exchanges are covered along with
  // the good one.
  for (const std::string& line : captured.lines()) {
    for (const std::string& secret : {attempt.verifier, other.verifier, identity->token}) {
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
  }
}

// The program starts but exits with status 1, which is reported as a browser that would not open.
TEST_F(AtTheStandin, AnOpenerThatFails) {
  const std::string path = dir.join("refuse");
  ASSERT_TRUE(platform::replace_file(path, "#!/bin/sh\nexit 1\n", 0700).ok());
  auto opened = openSignInPage("https://sign-in.invalid/authorize?x=1", {path});
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), (SIE{SIE::Unavailable{"the browser would not open"}}));
}

class Enrolment : public AtTheStandin {
 protected:
  void SetUp() override {
    AtTheStandin::SetUp();
    auto keys = identity.publicKeys();
    ASSERT_TRUE(keys.ok());
    // publicKeys gives the sealing key first and the signing key second. Both are texts, so
    // swapping them would compile and show up only in the comparisons.
    sealingKey = keys->first;
    signingKey = keys->second;
    anaToken = gateway->sign_in_token("id_ana");
  }

  // The token says who is signed in at the gateway, while identityID is what the enrolment
  // compares listed devices with; the two normally name the same person.
  EnrolmentResult enrol(const std::string& token, const std::string& identityID = "id_ana") {
    auto got = awaitResult<EnrolmentResult>(
        [&](auto done) { enrolThisDevice("Ana's laptop", identity, identityID, sender(token), done); });
    EXPECT_TRUE(got);
    return got ? std::move(*got) : EnrolmentResult(Err(EnrolmentError(SIE{SIE::Bare::timedOut})));
  }
  // This hides the errorOf above for the whole class, so tests here cannot pass it a
  // GatewayCallResult.
  static std::string errorOf(const EnrolmentResult& r) { return r.ok() ? "(enrolled)" : describe(r.error()); }

  // A 202 whose body the test chooses, for the enrolment only.
  void answerEnrolment(int status, const std::string& body) {
    // The route "devices" serves both the enrolment's POST and the GET of the list. Tying the
    // fault to a request with "signing_key" leaves the list alone, and a count of one means that
    // every case must set it again.
    standin::Fault f;
    f.kind = standin::Fault::Kind::Status;
    f.status = status;
    f.body = body;
    f.times = 1;
    f.only_with = "signing_key";
    gateway->set_fault("devices", f);
  }

  std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
  DeviceIdentity identity{KeychainStore(keychain)};
  std::string sealingKey, signingKey, anaToken;
};

TEST_F(Enrolment, AcceptedGivesTheIdAndA16ByteNonce) {
  auto enrolled = enrol(anaToken);
  ASSERT_TRUE(enrolled.ok()) << errorOf(enrolled);
  auto device = gateway->app_device(enrolled->deviceID);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->identity_id, "id_ana");
  EXPECT_EQ(device->name, "Ana's laptop");
  EXPECT_EQ(device->public_key, sealingKey);
  EXPECT_EQ(device->signing_key, signingKey);
  ASSERT_TRUE(enrolled->approvalNonce);
  EXPECT_EQ(base64(*enrolled->approvalNonce), device->approval_nonce);
  const auto sent = gateway->requests("devices");
  // An accepted enrolment needs one request; the list is read only after a conflict.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].header("authorization"), "Bearer " + anaToken);
}

// The reply still enrols the device when the nonce is 15 or 17 bytes long, is no base64 or is
// missing. Only the nonce is then left out, and the id "D1" is kept.
TEST_F(Enrolment, OnlyASixteenByteNonceCounts) {
  const std::vector<uint8_t> n15(15, 1), n16(16, 2), n17(17, 3);
  struct Case {
    std::string body;
    std::optional<ApprovalNonce> nonce;
  } cases[] = {
      {R"({"id":"D1","approval_nonce":")" + base64(n16) + "\"}", ApprovalNonce{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
      {R"({"id":"D1","approval_nonce":")" + base64(n15) + "\"}", std::nullopt},
      {R"({"id":"D1","approval_nonce":")" + base64(n17) + "\"}", std::nullopt},
      {R"({"id":"D1","approval_nonce":"not base64!"})", std::nullopt},
      {R"({"id":"D1"})", std::nullopt},
  };
  for (const Case& c : cases) {
    answerEnrolment(202, c.body);
    auto enrolled = enrol(anaToken);
    ASSERT_TRUE(enrolled.ok()) << errorOf(enrolled);
    EXPECT_EQ(*enrolled, (Enrolled{"D1", c.nonce})) << c.body;
  }
}

// Only a 202 with an id counts as enrolled. A 201 is refused although it has an id, because a new
// device must not come back as approved already. The 400 keeps its status and error text, and the
// 401 becomes an expired sign-in whatever reason it gives.
TEST_F(Enrolment, RefusedAnswers) {
  struct Case {
    int status;
    std::string body;
    EnrolmentError error;
  } cases[] = {
      {201, R"({"id":"D1"})", SIE{SIE::Step{DeviceIdentityError{DeviceIdentityError::EnrolmentClaimedApproval{}}}}},
      {202, R"({"approval_nonce":"x"})",
       SIE{SIE::Step{DeviceIdentityError{DeviceIdentityError::MalformedReply{"the new device's id"}}}}},
      {400, R"({"error":"bad key"})",
       SIE{SIE::Step{DeviceIdentityError{DeviceIdentityError::EnrolmentRefused{400, "bad key"}}}}},
      {401, R"({"reason":"expired"})", SIE{SIE::Bare::identityExpired}},
  };
  for (const Case& c : cases) {
    answerEnrolment(c.status, c.body);
    auto enrolled = enrol(anaToken);
    ASSERT_FALSE(enrolled.ok()) << c.status;
    EXPECT_EQ(enrolled.error(), c.error) << c.status << " " << errorOf(enrolled);
  }
  // The stand-in's own 201 (a gateway that claims approval) reads the same.
  gateway->enrolment_answers_201(true);
  auto claimed = enrol(anaToken);
  ASSERT_FALSE(claimed.ok());
  EXPECT_EQ(std::get<SIE>(claimed.error()).message(),
            SIE{SIE::Step{DeviceIdentityError{DeviceIdentityError::EnrolmentClaimedApproval{}}}}.message());
  // An ended sign-in token answers 401.
  gateway->enrolment_answers_201(false);
  // The 201 switch is turned off first, so that the answer below comes from the ended token alone.
  gateway->end_token(anaToken);
  auto expired = enrol(anaToken);
  ASSERT_FALSE(expired.ok());
  EXPECT_EQ(expired.error(), EnrolmentError(SIE{SIE::Bare::identityExpired}));
}

TEST_F(Enrolment, AKeyAlreadyEnrolledIsLookedUp) {
  // The device is registered with both of this identity's keys, so the enrolment meets a conflict
  // and has to find its id in the list.
  const std::string mine = gateway->add_device({.identity_id = "id_ana", .name = "earlier", .public_key = sealingKey,
                                                .signing_key = signingKey});
  auto enrolled = enrol(anaToken);
  ASSERT_TRUE(enrolled.ok()) << errorOf(enrolled);
  EXPECT_EQ(enrolled->deviceID, mine);
  ASSERT_TRUE(enrolled->approvalNonce);
  // The nonce comes from the list entry, so a device enrolled earlier can still show its approval
  // code.
  EXPECT_EQ(base64(*enrolled->approvalNonce), gateway->app_device(mine)->approval_nonce);
  const auto sent = gateway->requests("devices");
  // First the refused POST, then the GET that finds the device.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].method, "GET");
}

TEST_F(Enrolment, AKeyHeldByAnotherAccount) {
  // The email is empty because enrolThisDevice is never given one; the sign-in flow fills it in.
  const SIE held{SIE::HeldByAnotherAccount{std::nullopt, ""}};
  // Bo's device holds this key, not approved anywhere Ana runs: Ana's list is empty.
  const std::string bos = gateway->add_device(
      {.identity_id = "id_bo", .name = "Bo's", .public_key = sealingKey, .signing_key = signingKey});
  // The key is taken, yet Ana's list does not show it: the only explanation left is another
  // account.
  auto empty = enrol(anaToken);
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error(), EnrolmentError(held));
  // Listed to Ana (she runs the organisation it is approved in), but under Bo's identity.
  gateway->add_org("org_1", "Studio");
  gateway->add_member("org_1", "id_ana", "admin");
  gateway->add_member("org_1", "id_bo", "member");
  gateway->approve_device(bos, "org_1");
  auto listed = call({"GET", "/v1/devices", {}}, anaToken);
  ASSERT_TRUE(listed.ok());
  // Makes sure that the list really holds Bo's device. Without this the next enrolment could pass
  // for the same reason as the one before, an empty list, and the identity comparison would go
  // untested.
  ASSERT_NE(listed->body.find(bos), std::string::npos) << listed->body;
  auto other = enrol(anaToken);
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(other.error(), EnrolmentError(held));
}

// The sign-in runs out between the enrolment's 409 and the device list.
TEST_F(Enrolment, ExpiredBeforeTheDeviceList) {
  // Ana's own device already has these keys, so the first request is a conflict and a second one
  // must follow.
  gateway->add_device({.identity_id = "id_ana", .name = "earlier", .public_key = sealingKey, .signing_key = signingKey});
  AccountSend send = sender(anaToken);
  // The counter is shared through a pointer because a std::function may be copied, and every copy
  // has to count the same calls.
  AccountSend endingAfterFirst = [&, calls = std::make_shared<int>(0)](const ControlPlane::Call& c,
                                                                      std::function<void(GatewayCallResult)> done) {
    const bool first = (*calls)++ == 0;
    send(c, [this, first, done](GatewayCallResult r) {
      // The token ends before the first answer is handed on, so the list request that this answer
      // sets off is sent with an ended token.
      if (first) gateway->end_token(anaToken);
      done(std::move(r));
    });
  };
  auto got = awaitResult<EnrolmentResult>(
      [&](auto done) { enrolThisDevice("Ana's laptop", identity, "id_ana", endingAfterFirst, done); });
  ASSERT_TRUE(got);
  ASSERT_FALSE(got->ok());
  // The 401 to the list has to win: reading it as an empty list would wrongly report a key held by
  // another account.
  EXPECT_EQ(got->error(), EnrolmentError(SIE{SIE::Bare::identityExpired})) << describe(got->error());
  const auto sent = gateway->requests("devices");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].method, "GET");
}

TEST_F(Enrolment, AKeyFailureSendsNothing) {
  auto broken = std::make_shared<MemoryKeychain>();
  // Any item added to this keychain now fails with this status, so the device cannot store new
  // keys.
  broken->add_status = -25308;
  DeviceIdentity locked{KeychainStore(broken)};
  auto got = awaitResult<EnrolmentResult>(
      [&](auto done) { enrolThisDevice("Ana's laptop", locked, "id_ana", sender(anaToken), done); });
  ASSERT_TRUE(got);
  ASSERT_FALSE(got->ok());
  // The key failure arrives as a DeviceIdentityError itself, not wrapped in a SignInError as the
  // gateway's refusals are.
  EXPECT_TRUE(std::holds_alternative<DeviceIdentityError>(got->error())) << describe(got->error());
  // The keys are needed for the request body, so the enrolment ends before anything reaches the
  // gateway.
  EXPECT_TRUE(gateway->requests("devices").empty());
}

}  // namespace
}  // namespace pelk::app::account
