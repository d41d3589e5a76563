// The sign-in flow's walk on a scripted gateway: finding or enrolling this device, the
// organisations, founding's question, the session walk over organisations, the session reply, the
// profile and the waiting code.
#include <gtest/gtest.h>

#include <memory>

#include "app/account/approval_code.h"
#include "app/account/enrolment.h"
#include "app/account/recipient_id.h"
#include "app/account/sign_in_flow.h"
#include "app/account/testing/memory_keychain.h"
#include "app/account/testing/print_errors.h"
#include "app/account/testing/scripted_gateway.h"
#include "platform/desktop/testing/log_capture.h"

namespace pelk::app::account {
namespace {

using testing::MemoryKeychain;
using testing::ScriptedGateway;
using SIE = SignInError;
using DIE = DeviceIdentityError;
using Clock = std::chrono::system_clock;
using Step = SignInFlow::Step;

// code() builds the same sixteen bytes by hand, so a list that uses this nonce and a waiting code
// from code() belong together. Change one and the other has to follow.
const std::string kNonce16 = "AAECAwQFBgcICQoLDA0ODw==";  // bytes 0..15

// A device list of exactly one device. The identity argument decides whether the flow takes the
// entry for its own: "dev-1" under "id_ana" matches what run() signs in with, and "dev-1" under
// "id_bo" does not.
std::string devices(const std::string& id, const std::string& identity, const std::string& nonce = kNonce16) {
  return R"({"devices":[{"id":")" + id + R"(","identity_id":")" + identity + R"(","approval_nonce":")" + nonce + R"("}]})";
}
const std::string kOneOrg = R"({"orgs":[{"id":"o1","name":"Acme","role":"admin"}]})";
const std::string kTwoOrgs = R"({"orgs":[{"id":"o1","name":"Acme","role":"admin"},{"id":"o2","name":"Beta","role":"member"}]})";
// The reply names "o2" whichever organisation the walk is in, so a test that opens in "o1" can
// tell the listed id from the reply's. Its quarter second checks that the fraction of the expiry
// is kept.
const std::string kSession = R"({"token":"session-tok","id":"ses-1","org_id":"o2","expires_at":"2031-05-06T07:08:09.250Z"})";

// Each test queues the gateway's answers in the order the flow will ask for them, then calls
// run(). A test may do this several times, since run() checks that nothing queued is left over.
class Flow : public ::testing::Test {
 protected:
  // Asking for the keys here stops a test at once if the keychain fails; code() later dereferences
  // the sealing key without checking it.
  void SetUp() override { ASSERT_TRUE(device.publicKeys().ok()); }

  // Takes one pass through SignInFlow::next and returns the step it ends in. The scripted sender
  // has to call back before next returns: the callback writes to a local by reference, and the
  // result is read straight afterwards with no event loop in between. The clock is the fixture's
  // fixed time, so expiry dates can be compared exactly.
  SignInFlow::StepResult run(bool mayEnrol = true, std::optional<std::string> deviceID = std::string("dev-1")) {
    SignInFlow::Inputs in;
    in.identity = {"signin-tok", "id_ana", "ana@example.test", std::string("ws_ana")};
    in.gateway = "https://gateway.test";
    in.deviceName = "Ana's computer";
    in.device = device;
    in.deviceID = std::move(deviceID);
    in.mayEnrol = mayEnrol;
    in.now = [this] { return now; };
    std::optional<SignInFlow::StepResult> got;
    SignInFlow::next(in, gateway.sender(), [&](SignInFlow::StepResult r) { got = std::move(r); });
    EXPECT_TRUE(got);
    EXPECT_EQ(gateway.unused(), 0u) << "the flow stopped before the script ended";
    // gtest's ASSERT macros work only in functions that return void, so the checks above are
    // EXPECTs and a missing result needs some value to return. By then the test has already
    // failed.
    return got ? std::move(*got) : SignInFlow::StepResult(Err(AccountFlowError(SIE{SIE::Bare::timedOut})));
  }
  // Works out the expected code without the flow: the recipient id comes from this device's
  // sealing key and the nonce is the bytes 0 to 15. It therefore fits only replies that carry
  // kNonce16.
  std::string code() {
    auto key = device.sealingPublicKey();
    ApprovalNonce n{};
    for (size_t i = 0; i < n.size(); ++i) n[i] = static_cast<uint8_t>(i);
    return approvalCode(recipientID(*key), n);
  }
  static AccountFlowError failure(SIE e) { return AccountFlowError(std::move(e)); }

  std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
  // Members are initialised in the order they are declared, so the keychain has to stay above the
  // device that is built on it.
  DeviceIdentity device{KeychainStore(keychain)};
  ScriptedGateway gateway;
  // 1,900,000,000 seconds is 17 March 2030, 17:46:40 UTC, so the expiry in kSession, in May 2031,
  // lies in the future for every run.
  Clock::time_point now = Clock::time_point(std::chrono::seconds(1'900'000'000));
};

// A 403 to the session request moves the walk on to the next organisation instead of ending it.
// The second try asks for a new challenge, and the profile is read last, once a session is open.
TEST_F(Flow, OpensInTheSecondOrganisationAfterTheFirstRefuses) {
  gateway.answer(200, devices("dev-1", "id_ana"))
      .answer(200, kTwoOrgs)
      .answer(201, R"({"challenge":"c-1"})")
      .answer(403, R"({"reason":"not_approved"})")
      .answer(201, R"({"challenge":"c-2"})")
      .answer(201, kSession)
      .answer(200, R"({"name":"Ana Lima","picture":"https://pics.test/ana.png"})");
  auto got = run();
  ASSERT_TRUE(got.ok()) << describe(got.error());
  const auto& opened = std::get<Step::Opened>(got->value).signedIn;
  // 1935817689 is 2031-05-06T07:08:09 UTC, with the reply's .250 added as milliseconds. "Beta" and
  // "member" come from the organisation list, the token and session id from the session reply, and
  // the last field from the identity given to run().
  SignedIn want{"https://gateway.test", "id_ana", "ana@example.test", "dev-1", "o2", "Beta", "member", "session-tok",
                "ses-1", Clock::time_point(std::chrono::seconds(1935817689)) + std::chrono::milliseconds(250),
                std::string("Ana Lima"), std::string("https://pics.test/ana.png"), std::string("ws_ana")};
  EXPECT_EQ(opened, want);
  EXPECT_EQ(gateway.paths(),
            (std::vector<std::string>{"GET /v1/devices", "GET /v1/orgs", "POST /v1/devices/dev-1/challenge",
                                      "POST /v1/devices/dev-1/sessions", "POST /v1/devices/dev-1/challenge",
                                      "POST /v1/devices/dev-1/sessions", "GET /v1/me"}));
  // Counting from zero, entry 5 is the second session request: device list, organisations,
  // challenge, refused session, second challenge, session. "c-2" shows that the first challenge
  // was not used again.
  const auto& second = gateway.sent()[5].body;
  EXPECT_EQ(second.at("org_id"), "o2");
  EXPECT_EQ(second.at("challenge"), "c-2");
  auto signature = base64Decoded(second.at("signature"));
  ASSERT_TRUE(signature);
  // 64 bytes are 21 groups of three and one byte over, so their base64 text ends in padding. The
  // check on the last character makes sure that the padding is sent.
  EXPECT_EQ(signature->size(), 64u);
  EXPECT_EQ(second.at("signature").back(), '=');
}

// A matching device id is not enough: the entry must also stand under the identity that is signing
// in. What follows depends on mayEnrol.
TEST_F(Flow, ADeviceListedUnderAnotherIdentityIsNotThisOne) {
  gateway.answer(200, devices("dev-1", "id_bo"));
  // One answer is queued and one is used: without leave to enrol, the flow ends right after the
  // device list.
  EXPECT_EQ(run(false).error(), failure(SIE{SIE::Bare::deviceGone}));
  // Allowed to enrol: it does, and waits with the new id.
  gateway.answer(200, devices("dev-1", "id_bo"))
      .answer(202, R"({"id":"dev-9","approval_nonce":")" + kNonce16 + "\"}")
      .answer(200, kOneOrg)
      .answer(404, "{}");
  auto got = run(true);
  ASSERT_TRUE(got.ok()) << describe(got.error());
  // The 404 to the challenge means not approved yet, so the step is Waiting. It carries the new id
  // "dev-9", the organisations that could approve it and the code to show.
  EXPECT_EQ(*got, (Step{Step::Waiting{"dev-9", {{"o1", "Acme", "admin"}}, code()}}));
}

// Twenty base64 characters hold 15 bytes, and 24 with one pad hold 17; the third text has
// characters outside the alphabet. A nonce that cannot be used is no error: the flow still reaches
// Waiting, only without a code.
TEST_F(Flow, NoncesOfTheWrongLengthLeaveNoCode) {
  for (const char* nonce : {"AAECAwQFBgcICQoLDA0O", "AAECAwQFBgcICQoLDA0ODxA=", "not base 64!"}) {
    gateway.answer(200, devices("dev-1", "id_ana", nonce)).answer(200, kOneOrg).answer(404, "{}");
    auto got = run();
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(std::get<Step::Waiting>(got->value).code, std::nullopt) << nonce;
  }
}

TEST_F(Flow, ChallengeAnswersThatEndTheWalk) {
  // A 404 without "declined" ends the walk with organisations left.
  gateway.answer(200, devices("dev-1", "id_ana")).answer(200, kTwoOrgs).answer(404, R"({"declined":false})");
  auto waiting = run();
  ASSERT_TRUE(waiting.ok());
  EXPECT_EQ(std::get<Step::Waiting>(waiting->value).code, code());
  // Device list, organisations and one challenge: the second organisation is never asked.
  EXPECT_EQ(gateway.sent().size(), 3u);
  // A declined device is told which organisation declined it only when there is just one: "Acme"
  // for kOneOrg, no name for kTwoOrgs. A 401 means that the sign-in itself has expired. Other
  // failures are wrapped as a Step around the device error, with the text taken from the body's
  // "error" field.
  const struct {
    std::string orgs;
    long status;
    std::string body;
    AccountFlowError want;
  } cases[] = {
      {kTwoOrgs, 404, R"({"declined":true})", failure(SIE{SIE::Declined{std::nullopt}})},
      {kOneOrg, 404, R"({"declined":true})", failure(SIE{SIE::Declined{std::string("Acme")}})},
      {kOneOrg, 401, "{}", failure(SIE{SIE::Bare::identityExpired})},
      {kOneOrg, 500, R"({"error":"down"})", failure(SIE{SIE::Step{DIE{DIE::ChallengeRefused{500, "down"}}}})},
      {kOneOrg, 201, "{}", failure(SIE{SIE::Step{DIE{DIE::MalformedReply{"a challenge"}}}})},
  };
  for (const auto& c : cases) {
    // Every case uses up its three answers, so the next one starts with an empty script.
    gateway.answer(200, devices("dev-1", "id_ana")).answer(200, c.orgs).answer(c.status, c.body);
    auto got = run();
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), c.want) << c.body;
  }
}

TEST_F(Flow, SessionReplies) {
  // 2,592,000 seconds are 30 days of 86,400. This is the expiry counted from now when the reply
  // has none, or has one that cannot be read as a full date and time, such as "2031-05-06".
  const auto thirty = now + std::chrono::seconds(2592000);
  // The wanted value is either an expiry, for a reply that opens a session, or the error. The 403
  // row has an empty body, so its "o1" can only come from the organisation passed in. The 418 row
  // shows that an unlisted status keeps its number and, when the body is not JSON, the raw text.
  const struct {
    long status;
    std::string body;
    std::variant<Clock::time_point, DIE> want;
  } cases[] = {
      {201, R"({"token":"t","id":"s","org_id":"o1"})", thirty},
      {201, R"({"token":"t","id":"s","org_id":"o1","expires_at":"2031-05-06"})", thirty},
      {201, R"({"token":"t","id":"s","org_id":"o1","expires_at":"2031-05-06T07:08:09Z"})",
       Clock::time_point(std::chrono::seconds(1935817689))},
      {201, R"({"token":"t","id":"s"})", DIE{DIE::MalformedReply{"a token, a session id and an org id"}}},
      {401, R"({"error":"bad_signature"})", DIE{DIE::ProofRejected{"bad_signature"}}},
      {403, "{}", DIE{DIE::NotApprovedInThisOrg{"o1"}}},
      {409, "{}", DIE{DIE::ChallengeAlreadySpent{}}},
      {418, "teapot", DIE{DIE::ChallengeRefused{418, "teapot"}}},
  };
  for (const auto& c : cases) {
    // Called directly rather than through the walk, so that each reply is judged by itself and no
    // script is needed.
    auto got = DeviceSession::readSessionReply(c.status, c.body, "o1", now);
    if (const auto* at = std::get_if<Clock::time_point>(&c.want)) {
      ASSERT_TRUE(got.ok()) << c.body;
      EXPECT_EQ(got->expiresAt, *at) << c.body;
      EXPECT_EQ(got->opened, (DeviceSession::Opened{"t", "s", "o1"}));
    } else {
      ASSERT_FALSE(got.ok()) << c.body;
      EXPECT_EQ(got.error(), std::get<DIE>(c.want)) << c.body;
    }
  }
  // In the walk, any of those but 403 ends the sign-in with it.
  gateway.answer(200, devices("dev-1", "id_ana"))
      .answer(200, kOneOrg)
      .answer(201, R"({"challenge":"c"})")
      .answer(409, "{}");
  EXPECT_EQ(run().error(), failure(SIE{SIE::Step{DIE{DIE::ChallengeAlreadySpent{}}}}));
}

// An empty organisation list makes the flow ask /v1/me whether this person may found one. The
// answer leads to a second reading of the list, a refusal or an offer to register.
TEST_F(Flow, NoOrganisation) {
  desktop::testing::LogCapture captured;
  // "member" reads the list exactly once more.
  gateway.answer(200, devices("dev-1", "id_ana"))
      .answer(200, R"({"orgs":[]})")
      .answer(200, R"({"can_found":false,"found_reason":"member"})")
      .answer(200, R"({"orgs":[]})");
  // Four requests in all. A second empty list ends in NoOrganization, so two answers that
  // contradict each other cannot keep the flow reading for ever.
  EXPECT_EQ(run().error(), failure(SIE{SIE::NoOrganization{"ana@example.test", "dev-1"}}));
  // Counted before the next run, which gives the same "member" answer and takes the same path.
  EXPECT_EQ(captured.matching("default: GET /v1/me says a member though the org list was empty a moment ago; reading it "
                              "again")
                .size(),
            1u);
  gateway.answer(200, devices("dev-1", "id_ana"))
      .answer(200, R"({"orgs":[]})")
      .answer(200, R"({"can_found":false,"found_reason":"member"})")
      .answer(200, kOneOrg)
      .answer(404, "{}");
  // The second reading finds an organisation, so the walk goes on as usual and the 404 to its
  // challenge leads to Waiting.
  EXPECT_TRUE(std::holds_alternative<Step::Waiting>(run()->value));
  gateway.answer(200, devices("dev-1", "id_ana")).answer(200, R"({"orgs":[]})").answer(200, R"({"can_found":false})");
  // Without the reason "member" the list is not read again: three answers are enough.
  EXPECT_EQ(run().error(), failure(SIE{SIE::NoOrganization{"ana@example.test", "dev-1"}}));
  // No can_found at all: one error line, then the offer to found, named from /v1/me.
  gateway.answer(200, devices("dev-1", "id_ana")).answer(200, R"({"orgs":[]})").answer(200, R"({"name":" Ana "})");
  // The spaces around " Ana " are trimmed before the name is offered.
  EXPECT_EQ(*run(), (Step{Step::Register{"dev-1", "Ana"}}));
  EXPECT_EQ(captured.matching("error: GET /v1/me has no can_found").size(), 1u);
  gateway.answer(200, devices("dev-1", "id_ana")).answer(200, R"({"orgs":[]})").answer(200, R"({"can_found":true})");
  // This reply has no name, yet the offer still has one; it comes from what run() passes in.
  EXPECT_EQ(*run(), (Step{Step::Register{"dev-1", "Ana"}}));
  gateway.answer(200, devices("dev-1", "id_ana")).answer(200, R"({"orgs":[]})").answer(500, "{}");
  // A failed /v1/me is an error, unlike a good reply without can_found, which still leads to the
  // offer.
  EXPECT_EQ(run().error(), failure(SIE{SIE::Malformed{"whether you can set up an organization"}}));
}

// The two lists fail differently. A device list without its "devices" array counts as not loaded,
// even with status 200, and the message gives the status. An organisation list that cannot be read
// is Malformed. A 401 to either means that the sign-in has expired.
TEST_F(Flow, ListsThatDoNotLoad) {
  gateway.answer(500, "{}");
  EXPECT_EQ(run(false).error(), failure(SIE{SIE::Unavailable{"its device list did not load, HTTP 500"}}));
  gateway.answer(200, "{}");
  EXPECT_EQ(run(false).error(), failure(SIE{SIE::Unavailable{"its device list did not load, HTTP 200"}}));
  gateway.answer(401, "{}");
  EXPECT_EQ(run(false).error(), failure(SIE{SIE::Bare::identityExpired}));
  gateway.answer(200, devices("dev-1", "id_ana")).answer(200, "{}");
  EXPECT_EQ(run().error(), failure(SIE{SIE::Malformed{"which organizations you belong to"}}));
  gateway.answer(200, devices("dev-1", "id_ana")).answer(401, "{}");
  EXPECT_EQ(run().error(), failure(SIE{SIE::Bare::identityExpired}));
  // Without a device id, and not allowed to enrol, nothing is sent.
  EXPECT_EQ(run(false, std::nullopt).error(), failure(SIE{SIE::Bare::deviceGone}));
  // A device held by another account names the email signing in.
  gateway.answer(409, "{}").answer(200, R"({"devices":[]})");
  // With no device id the first request is the enrolment itself. Its 409 says that the key is
  // already enrolled, and the empty list that follows shows that it is not under this account.
  EXPECT_EQ(run(true, std::nullopt).error(),
            failure(SIE{SIE::HeldByAnotherAccount{std::nullopt, "ana@example.test"}}));
}

TEST_F(Flow, Profiles) {
  const struct {
    GatewayCallResult reply;
    SignInFlow::Profile want;
  } cases[] = {
      {GatewayRetry::Answer{200, R"({"name":"Ana","picture":"https://p.test/a.png"})"}, {"Ana", "https://p.test/a.png"}},
      {GatewayRetry::Answer{200, R"({"name":"Ana","picture":"HTTPS://p.test/a.png"})"}, {"Ana", std::nullopt}},
      {GatewayRetry::Answer{200, R"({"name":7,"picture":"http://p.test/a.png"})"}, {}},
      {GatewayRetry::Answer{500, R"({"name":"Ana"})"}, {}},
      {GatewayRetry::Answer{200, "[]"}, {}},
      {Err(GatewayCallError(GatewayRetry::Error(GatewayRetry::Offline{}))), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SignInFlow::profileOf(c.reply), c.want);
  // A profile that fails leaves both absent; the sign-in still opens.
  gateway.answer(200, devices("dev-1", "id_ana"))
      .answer(200, kOneOrg)
      .answer(201, R"({"challenge":"c"})")
      .answer(201, kSession)
      .answer(503, "{}");
  auto got = run();
  ASSERT_TRUE(got.ok());
  const auto& s = std::get<Step::Opened>(got->value).signedIn;
  EXPECT_EQ(s.orgID, "o1");  // the organisation's own id, not the reply's
  EXPECT_EQ(s.name, std::nullopt);
  EXPECT_EQ(s.picture, std::nullopt);
}

}  // namespace
}  // namespace pelk::app::account
