// Real attempts over loopback: at the gateway stand-in, at a closed port and at a raw peer that
// misbehaves; the framing as the stand-in logged it; the scheme rule.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QObject>
#include <atomic>
#include <future>
#include <set>
#include <thread>

#include "app/account/devices_sender.h"
#include "app/account/gateway_call.h"
#include "app/account/people_request.h"
#include "app/account/testing/qt_loop.h"
#include "app/account/testing/raw_peer.h"
#include "platform/clock.h"
#include "platform/desktop/network_path.h"
#include "platform/desktop/testing/log_capture.h"
#include "testing/loopback_listener.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::app::account {
namespace {

using namespace GatewayRetry;
using testing::awaitResult;
using testing::RawPeer;

// A live link that counts its attempts and keeps each failure's verdict.
struct CountedLink {
  // Atomic, and the verdicts are locked, so an attempt may run on another thread. The tests read
  // the verdicts without the lock, which holds because they do so after `send` has returned.
  std::atomic<int> attempts{0};
  std::mutex lock;
  std::vector<std::optional<bool>> verdicts;
  // The hook captures `this`, so the counter must outlive every link made from it. Links made from
  // one counter add to the same count.
  Link link() {
    Link l = Link::live();
    l.attempt = [this](const Request& r, const CancelToken& cancel) {
      ++attempts;
      // Counted before the attempt runs, so a failed attempt counts like an answered one, while a
      // verdict is kept for failures alone.
      AttemptResult got = liveAttempt(r, cancel);
      if (!got.ok()) {
        std::lock_guard<std::mutex> g(lock);
        verdicts.push_back(std::get<Failed>(got.error()).requestSent);
      }
      return got;
    };
    return l;
  }
};

// Expects an outcome that failed. Any error that is not a TransportError, such as Unsure or
// Cancelled, gives 1; the codes compared here are all negative, so 1 cannot pass for one of them.
int codeOf(const Outcome& o) {
  if (auto* t = std::get_if<TransportError>(&o.error())) return t->code();
  return 1;
}

// Header names as sent, without the addresses the server library adds of its own.
std::set<std::string> headerNames(const standin::Logged& l) {
  // Lower-cased, so the comparisons do not depend on how a name was capitalised. Being a set, it
  // shows a header sent twice as one name.
  std::set<std::string> names;
  for (const auto& [name, value] : l.headers) {
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
    std::string lower;
    // Through unsigned char because `std::tolower` is undefined for a negative value other than
    // EOF.
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    names.insert(lower);
  }
  return names;
}

class Wire : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::guiApp();
    standin::Options options;
    options.db_path = dir.join("standin.db");
    std::string why;
    gateway = standin::Standin::start(options, &why);
    // A fatal failure here leaves SetUp and keeps the test body from running, so `gateway` is not
    // null in any test.
    ASSERT_TRUE(gateway) << why;
    gateway->add_person({"id-1", "ada@example.com", "Ada", {}, {}, {}, {}});
    token = gateway->sign_in_token("id-1");
  }
  // Requests and faults are named by route pattern, without the version and with ids replaced:
  // "/v1/devices/dev-1/rename" is "devices/{id}/rename".
  std::vector<standin::Logged> logged(const std::string& route) { return gateway->requests(route); }

  pelk::testing::TempDir dir{"gateway-wire"};
  std::unique_ptr<standin::Standin> gateway;
  std::string token;
  QObject context;
  desktop::testing::LogCapture log;
};

TEST_F(Wire, AClosedPortIsCannotConnectUnsentTriedThreeTimes) {
  // Listening first yields a port number that was free a moment ago; once the descriptor is closed
  // nobody answers there and the connection is refused.
  auto listener = pelk::testing::listen_on_loopback(1);
  ASSERT_GE(listener.fd, 0);
  ::close(listener.fd);
  CountedLink counted;
  Outcome got = send({"http://127.0.0.1:" + std::to_string(listener.port) + "/v1/me", "GET", {}, {}, 60},
                     counted.link(), std::nullopt);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(codeOf(got), -1004);
  EXPECT_EQ(counted.attempts, 3);
  // False for each attempt: none got as far as sending the request, which is what lets the call be
  // tried again. Compare the single `true` of the peer that closes.
  EXPECT_EQ(counted.verdicts, (std::vector<std::optional<bool>>{false, false, false}));
  // Three attempts leave two lines of this form, one for each retry.
  EXPECT_EQ(log.matching("pelkDrive[gateway] default: the gateway at 127.0.0.1 failed before the request was sent (URLError -1004); attempt ").size(), 2u);
}

TEST_F(Wire, AnInvalidHostCannotBeFound) {
  // Asked after the failure: with no usable route on this machine the same failure is offline.
  auto path = desktop::readPath();
  // A path that could not be read counts as usable, so -1009 is expected just when the path was
  // read and is not satisfied.
  const int expected = path && !path->satisfied ? -1009 : -1003;
  CountedLink counted;
  // The top-level name "invalid" is reserved and never resolves, so the lookup fails whatever
  // network the machine is on.
  Outcome got = send({"https://gateway.invalid/v1/me", "GET", {}, {}, 60}, counted.link(), std::nullopt);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(codeOf(got), expected);
  EXPECT_EQ(counted.attempts, 3);
}

TEST_F(Wire, HttpsToAPlainServerIsASecureConnectionFailureRetried) {
  CountedLink counted;
  // The port is open, so the connection itself succeeds and the TLS handshake is what fails,
  // against a server that speaks plain HTTP. No request has gone out by then, hence the retries.
  std::string url = "https://127.0.0.1:" + std::to_string(gateway->port()) + "/v1/auth/config";
  Outcome got = send({url, "GET", {}, {}, 60}, counted.link(), std::nullopt);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(codeOf(got), -1200);
  EXPECT_EQ(counted.attempts, 3);
  EXPECT_EQ(counted.verdicts, (std::vector<std::optional<bool>>{false, false, false}));
}

TEST_F(Wire, APeerThatClosesWithoutAnsweringIsConnectionLost) {
  RawPeer peer(RawPeer::Mode::close);
  CountedLink counted;
  Outcome got = send({peer.base() + "/v1/me", "GET", {}, {}, 60}, counted.link(), std::nullopt);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(codeOf(got), -1005);
  // It was sent, so it is not sent again.
  EXPECT_EQ(counted.attempts, 1);
  // One verdict, and it is true: the request had gone out before the connection was lost.
  EXPECT_EQ(counted.verdicts, std::vector<std::optional<bool>>{true});
  // The peer's own count bears out the verdict: the request did arrive, and once.
  EXPECT_EQ(peer.requests().size(), 1u);
}

// Cancelling a call ends the transfer it is in: the request went out, no answer comes, and the
// attempt stops without waiting out its timeout.
TEST_F(Wire, ACancelledCallAbortsItsTransfer) {
  RawPeer peer(RawPeer::Mode::hang);
  CancelToken cancel;
  std::optional<AttemptResult> got;
  // The attempt blocks until it ends, so it gets its own thread and the test can cancel from
  // outside. The loop below waits until the peer holds the request; a cancel sent sooner could
  // land before the transfer began.
  std::thread call([&] { got = liveAttempt({peer.base() + "/v1/me", "GET", {}, {}, 600}, cancel); });
  while (peer.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  cancel.cancel();
  call.join();
  // Read after the join, so the other thread has finished writing `got`. The first half checks
  // that a result was stored, the second that it is a failure.
  ASSERT_TRUE(got && !got->ok());
  const TransportError error = std::get<Failed>(got->error()).error;
  EXPECT_NE(error.code(), kTimedOut) << error.description;
  EXPECT_NE(error.description.find("aborted"), std::string::npos) << error.description;
  // And the policy reports it as the owner's cancellation, not as a transport failure.
  CancelToken cancelled;
  // Cancelled before the call starts, so this half does not depend on timing.
  cancelled.cancel();
  Outcome outcome = send({peer.base() + "/v1/me", "GET", {}, {}, 600}, Link::live(), std::nullopt, cancelled);
  ASSERT_FALSE(outcome.ok());
  EXPECT_TRUE(std::holds_alternative<Cancelled>(outcome.error()));
}

TEST_F(Wire, A503IsAnAnswer) {
  gateway->set_fault("auth/config", standin::Fault{standin::Fault::Kind::Unavailable, 1, "", R"({"reason":"busy"})"});
  CountedLink counted;
  Outcome got = send({gateway->base() + "/v1/auth/config", "GET", {}, {}, 60}, counted.link(), std::nullopt);
  ASSERT_TRUE(got.ok());
  // An HTTP error status is still a successful outcome at this level: `ok()` means an answer came,
  // and its status and body are passed on unchanged. That is why one attempt is enough.
  EXPECT_EQ(got->status, 503);
  EXPECT_EQ(got->body, R"({"reason":"busy"})");
  EXPECT_EQ(counted.attempts, 1);
}

TEST_F(Wire, AHangEndsAfterTwentySecondsAndAHangingWriteIsUnsure) {
  gateway->set_fault("me", standin::Fault{standin::Fault::Kind::Hang});
  gateway->set_fault("devices/{id}/rename", standin::Fault{standin::Fault::Kind::Hang});
  // Both hang at once, so the case takes one timeout, not two.
  auto read = std::async(std::launch::async, [&] {
    // The read has its own counter, so its attempts do not mix with those of the write running
    // beside it.
    CountedLink counted;
    platform::Stopwatch clock;
    Outcome got = send({gateway->base() + "/v1/me", "GET", {{"authorization", "Bearer " + token}}, {}, 60},
                       counted.link(), std::nullopt);
    // The counter dies with this lambda and an atomic cannot be copied, so the count leaves as a
    // plain int.
    return std::make_tuple(std::move(got), clock.seconds(), counted.attempts.load());
  });
  CountedLink counted;
  std::vector<bool> notices;
  // The Outlast gets a link from the same counter, so an attempt made through it would be counted
  // too. The single attempt expected below therefore covers both links.
  Outcome write = send({gateway->base() + "/v1/devices/dev-1/rename", "POST",
                        {{"authorization", "Bearer " + token}, {"content-type", "application/json"}},
                        std::string(R"({"name":"Studio"})"), 60},
                       counted.link(), Outlast{counted.link(), false, [&](bool on) { notices.push_back(on); }});
  // Waits for the read's thread. The write has already come back on this one.
  auto [got, seconds, attempts] = read.get();
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(codeOf(got), -1001);
  EXPECT_EQ(attempts, 1);
  // The slack of a tenth of a second allows for clocks that differ slightly.
  EXPECT_GE(seconds, 19.9);  // the 20-second timeout, not the 60 it was built with
  EXPECT_LT(seconds, 59.0);

  ASSERT_FALSE(write.ok());
  // The same timeout ends differently for the two methods: the GET gives the plain TransportError,
  // the POST wraps it in Unsure, because the gateway may have carried out the rename before its
  // answer was lost.
  ASSERT_TRUE(std::holds_alternative<Unsure>(write.error()));
  EXPECT_EQ(std::get<Unsure>(write.error()).error.code(), -1001);
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(counted.attempts, 1);
  EXPECT_EQ(logged("devices/{id}/rename").size(), 1u);
  EXPECT_EQ(log.matching("pelkDrive[gateway] default: a write to 127.0.0.1 may have arrived and its answer was lost (URLError -1001); not sending it again").size(), 1u);
}

// ---- framing, as the stand-in logged it ----

class Framing : public Wire {
 protected:
  AccountSide account() { return AccountSide{&context, Link::live(), {}, {}}; }
  // Turns the callback of `gatewayCall` into a return value by waiting for it. If no answer comes
  // the expectation fails and the test goes on with a Cancelled error instead of reading an empty
  // optional.
  GatewayCallResult call(const ControlPlane::Call& c, const std::string& bearer, const std::string& base) {
    auto got = awaitResult<GatewayCallResult>([&](auto done) { gatewayCall(account(), c, bearer, base, std::nullopt, done); });
    EXPECT_TRUE(got);
    return got ? *got : GatewayCallResult(Err(GatewayCallError(Error(Cancelled{}))));
  }
};

TEST_F(Framing, AGetHasNoContentTypeNorBodyWhateverTheCallHolds) {
  // The third member is what a POST would send as its JSON body; a GET must drop it.
  GatewayCallResult got = call({"GET", "/v1/me", {{"ignored", "yes"}}}, token, gateway->base());
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->status, 200);
  auto seen = logged("me");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].body, "");
  EXPECT_EQ(seen[0].header("authorization"), "Bearer " + token);
  // The set has to match exactly, so a header the HTTP client adds by itself, such as a user-agent
  // or accept, fails the test.
  EXPECT_EQ(headerNames(seen[0]), (std::set<std::string>{"host", "authorization"}));
}

TEST_F(Framing, AnEmptyPostBodyIsAnEmptyObjectAndNoTokenNoAuthorization) {
  GatewayCallResult got = call({"POST", "/v1/auth/exchange", {}}, "", gateway->base());
  // Any status will do: this says that an answer came, and the checks below look at the request.
  ASSERT_TRUE(got.ok());
  auto seen = logged("auth/exchange");
  ASSERT_EQ(seen.size(), 1u);
  // An empty map still goes as a JSON object of two characters, not as an empty body, and so has a
  // content-type and a content-length.
  EXPECT_EQ(seen[0].body, "{}");
  EXPECT_EQ(seen[0].header("content-type"), "application/json");
  EXPECT_EQ(headerNames(seen[0]), (std::set<std::string>{"host", "content-type", "content-length"}));

  got = call({"GET", "/v1/auth/config", {}}, "", gateway->base());
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->status, 200);
  seen = logged("auth/config");
  ASSERT_EQ(seen.size(), 1u);
  // With neither a token nor a body, the host is all that is left.
  EXPECT_EQ(headerNames(seen[0]), std::set<std::string>{"host"});
}

TEST_F(Framing, ABasesPathPrefixIsKeptAndNothingElseGoes) {
  RawPeer peer(RawPeer::Mode::answer);
  // The base ends in a slash and the path begins with one; the request line must show one slash
  // between them, "/gw/v1/devices/d1/challenge".
  GatewayCallResult got = call({"POST", "/v1/devices/d1/challenge", {{"a", "b"}}}, "tok", peer.base() + "/gw/");
  ASSERT_TRUE(got.ok());
  auto raw = peer.requests();
  ASSERT_EQ(raw.size(), 1u);
  // The raw peer keeps the bytes as they came, so this fixes the order and spelling of the headers
  // as well. The length is that of {"a":"b"}, nine bytes.
  EXPECT_EQ(raw[0], "POST /gw/v1/devices/d1/challenge HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(peer.port()) +
                        "\r\nauthorization: Bearer tok\r\ncontent-type: application/json\r\nContent-Length: 9\r\n\r\n"
                        "{\"a\":\"b\"}");
}

TEST_F(Framing, PeopleNullsGoAsNullAndADeleteWithoutAGrantHasNoQuery) {
  SignedIn session;
  session.gateway = gateway->base();
  session.token = token;
  PeopleSide side{&context, Link::live(), [&] { return std::optional<SignedIn>(session); }, desktop::appLogger("people")};
  // Hides the `send` of GatewayRetry inside this test. It checks that an answer came and leaves
  // the rest to the log below.
  auto send = [&](const std::string& method, std::optional<nlohmann::json> body, QueryItems query) {
    auto got = awaitResult<PeopleWire::Answer>([&](auto done) {
      sendPeopleRequest(side, method, "/v1/drives/dr1/people/id-2", body, query, "gone", "change someone's access", done);
    });
    EXPECT_TRUE(got);
  };
  send("PATCH", nlohmann::json{{"level", "view"}, {"expires_at", nullptr}, {"expect_grant_id", nullptr}}, {});
  send("DELETE", std::nullopt, {});
  send("DELETE", std::nullopt, {{"expect_grant_id", "g-7"}});
  auto seen = logged("drives/{id}/people/{identity}");
  ASSERT_EQ(seen.size(), 3u);
  // Compared as parsed JSON, so key order does not matter, but a null that was left out would: an
  // object without the key differs from one holding null.
  EXPECT_EQ(nlohmann::json::parse(seen[0].body),
            (nlohmann::json{{"level", "view"}, {"expires_at", nullptr}, {"expect_grant_id", nullptr}}));
  // No query items must mean no question mark either. The third request shows the same path with
  // the item appended.
  EXPECT_EQ(seen[1].target, "/v1/drives/dr1/people/id-2");
  EXPECT_EQ(seen[1].body, "");
  EXPECT_EQ(headerNames(seen[1]), (std::set<std::string>{"host", "authorization"}));
  EXPECT_EQ(seen[2].target, "/v1/drives/dr1/people/id-2?expect_grant_id=g-7");
}

TEST_F(Framing, PlainHttpGoesOnlyToLoopback) {
  standin::Options options;
  options.host = "127.0.0.2";
  options.db_path = dir.join("other.db");
  std::string why;
  auto other = standin::Standin::start(options, &why);
  ASSERT_TRUE(other) << why;
  GatewayCallResult got = call({"GET", "/v1/auth/config", {}}, token, other->base());
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), GatewayCallError(SignInError{SignInError::Malformed{"where PELK DRIVE is"}}));
  // The refusal comes before any transfer, so the token in this call never left.
  EXPECT_TRUE(other->requests().empty());
  EXPECT_EQ(log.matching("pelkDrive[gateway] error: a gateway must be https, or loopback for a test, not \"" +
                         other->base() + "\"").size(), 1u);

  got = call({"GET", "/v1/auth/config", {}}, token, gateway->base());
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(logged("auth/config").size(), 1u);
}

// ---- DevicesModel.fetch, on the live session ----

TEST_F(Wire, DevicesFetchKeepsTheBodyOnlyFor200AndFlags401) {
  struct Row {
    std::string name;
    std::optional<standin::Fault> fault;
    std::optional<ControlPlane::Config> config;
    std::optional<DeviceFetchResult> result;
    size_t sent;
  };
  const ControlPlane::Config config{gateway->base(), token, "dev-1"};
  // An empty result means no fetch result at all; a result without a body means the gateway
  // answered with something other than 200. The 201 row keeps the two apart, and keeps "any 2xx"
  // from passing for 200.
  const std::vector<Row> rows = {
      {"no configuration", {}, std::nullopt, std::nullopt, 0},
      {"an address that may not carry it", {}, ControlPlane::Config{"http://192.0.2.7", token, {}}, std::nullopt, 0},
      {"200", {}, config, DeviceFetchResult{R"({"devices":[]})", false}, 1},
      {"201", standin::Fault{standin::Fault::Kind::Status, 1, "", "{}", 201}, config, DeviceFetchResult{std::nullopt, false}, 1},
      {"401", standin::Fault{standin::Fault::Kind::Status, 1, "", R"({"reason":"expired"})", 401}, config,
       DeviceFetchResult{std::nullopt, true}, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Without this the rows before would add to the count of this one.
    gateway->forget_requests();
    if (r.fault) gateway->set_fault("devices", *r.fault);
    std::vector<long> answered;
    DevicesSender sender({&context, Link::live(), {}, [&](const std::string& t, long status, const std::string&) {
                            EXPECT_EQ(t, token);
                            answered.push_back(status);
                          }});
    bool onGui = false;
    auto got = awaitResult<std::optional<DeviceFetchResult>>([&](auto done) { sender.fetch(r.config, "/v1/devices", done); },
                                                             &onGui);
    ASSERT_TRUE(got);
    EXPECT_TRUE(onGui);
    // The row's body text just marks that a body is expected; what arrives is compared by its
    // "devices" list.
    if (r.result && r.result->body) {
      // The stand-in's own list of this person's devices, which has none.
      ASSERT_TRUE(got->has_value() && (*got)->body);
      EXPECT_EQ(nlohmann::json::parse(*(*got)->body)["devices"], nlohmann::json::array());
      EXPECT_FALSE((*got)->unauthorized);
    } else {
      // Compares whole optionals, so "nothing" and "answered without a body" do not pass for each
      // other.
      EXPECT_EQ(*got, r.result);
    }
    EXPECT_EQ(answered.size(), r.sent);
    EXPECT_EQ(logged("devices").size(), r.sent);
  }
  // A failure is nothing.
  auto listener = pelk::testing::listen_on_loopback(1);
  ::close(listener.fd);
  DevicesSender sender({&context, Link::live(), {}, {}});
  auto got = awaitResult<std::optional<DeviceFetchResult>>([&](auto done) {
    sender.fetch(ControlPlane::Config{"http://127.0.0.1:" + std::to_string(listener.port), token, {}}, "/v1/devices", done);
  });
  ASSERT_TRUE(got);
  // The outer optional says that the callback ran, the inner one that the fetch had no result,
  // here because the connection was refused.
  EXPECT_FALSE(got->has_value());
}

}  // namespace
}  // namespace pelk::app::account
