#include "daemon/remote/lease/lease.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "platform/clock.h"

#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "testing/still_clock.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::lease {
namespace {

using standin::Fault;
using standin::Standin;

// The main credential's fields without the outer braces or a trailing comma, so a case opens the
// brace itself and goes on with a comma.
const std::string kCreds = R"("accessKeyId":"AK","secretAccessKey":"SECRET-1","sessionToken":"TOKEN-1",)"
                           R"("endpoint":"http://127.0.0.1:9000/","bucket":"b","prefix":"d/drv/","scope":"s")";

// Error texts are compared whole, so a case fails if anything more of the reply's body gets into
// the error.
TEST(LeaseReply, RepliesAreReadWholeOrRefused) {
  const Moment now{1000, 0};
  struct Case {
    uint16_t status;
    std::string body;
    std::string error;  // empty: accepted
  };
  // A refresh time equal to the life is already refused, for the main credential (3600 of 3600)
  // and the workspace one (900 of 900). The 900 case also lacks the workspace secret and prefix,
  // so it pins that the lifetime is reported ahead of those fields. 18446744073709551615 is the
  // largest uint64_t, so adding it to the current time cannot be represented. In the 401 and 503
  // cases reason, retry_after and retry survive in the text, while the secret fields beside them
  // are dropped.
  const Case cases[] = {
      {201, "{" + kCreds + R"(,"expires_in_seconds":3600,"refresh_in_seconds":1800})", ""},
      {201, "{" + kCreds + R"(,"expires_in_seconds":3600})",
       "r2 config: the gateway's credential has no refresh_in_seconds"},
      {201, "{" + kCreds + R"(,"expires_in_seconds":3600,"refresh_in_seconds":3600})",
       "r2 config: the gateway minted a credential due for refresh at 3600s of a 3600s life"},
      {201, "{" + kCreds + R"(,"expires_in_seconds":18446744073709551615,"refresh_in_seconds":1})",
       "r2 config: the gateway minted a credential whose life of 18446744073709551615s runs past the clock"},
      {201, "{" + kCreds + R"(,"expires_in_seconds":3600,"refresh_in_seconds":1800,"write_accessKeyId":"W",)"
            R"("write_expires_in_seconds":900,"write_refresh_in_seconds":900})",
       "r2 config: the gateway minted a workspace credential due for refresh at 900s of a 900s life"},
      {201, "{" + kCreds + R"(,"expires_in_seconds":3600,"refresh_in_seconds":1800,"write_accessKeyId":"W",)"
            R"("write_expires_in_seconds":900,"write_refresh_in_seconds":600,"write_secretAccessKey":"x",)"
            R"("write_sessionToken":"y","write_scope":"rw"})",
       "r2 config: the gateway's credential has no write_prefix"},
      // Answers other than 201 never carry the body into the error: a 200 may hold secrets.
      {200, "{" + kCreds + R"(,"expires_in_seconds":3600,"refresh_in_seconds":1800})",
       "r2 POST v1/drives/drv/credentials: HTTP 200: "},
      {401, R"({"reason":"revoked","secretAccessKey":"SECRET-1"})",
       R"(r2 POST v1/drives/drv/credentials: HTTP 401: {"reason":"revoked"})"},
      {503, R"({"retry_after":7,"retry":true,"sessionToken":"TOKEN-1"})",
       R"(r2 POST v1/drives/drv/credentials: HTTP 503: {"retry_after":7,"retry":true})"},
  };
  for (const Case& c : cases) {
    auto r = lease_reply(c.status, "/v1/drives/drv/credentials", c.body, now);
    if (c.error.empty()) {
      ASSERT_TRUE(r.ok()) << r.error().text();
      // The reply gives durations and the lease holds moments: taken at 1000, it expires at 1000 +
      // 3600 = 4600 and is due for refresh at 1000 + 1800 = 2800.
      EXPECT_EQ(r->expires_at, (Moment{4600, 0}));
      EXPECT_EQ(r->refresh_at, (Moment{2800, 0}));
    } else {
      ASSERT_FALSE(r.ok()) << c.body;
      EXPECT_EQ(r.error().text(), c.error);
    }
  }
  // revoked and retry_after work from the error text alone, so the fields they need must survive
  // the filtering of the body.
  EXPECT_TRUE(gateway::revoked(lease_reply(401, "/p", R"({"reason":"revoked"})", now).error().text()));
  EXPECT_EQ(gateway::retry_after(lease_reply(503, "/p", R"({"retry_after":7,"retry":true})", now).error().text()),
            std::chrono::seconds(7));
}

// One reply renews both credentials, so the lease is due at the earlier of the two refresh times:
// min(1800, 600) = 600. Expiry is not merged: the main credential keeps 3600 and the workspace one
// its own 1200.
TEST(LeaseReply, AnEarlierWorkspaceRefreshBringsTheLeasesForward) {
  auto r = lease_reply(201, "/p",
                       "{" + kCreds +
                           R"(,"expires_in_seconds":3600,"refresh_in_seconds":1800,"storage_layout":2,)"
                           R"("write_accessKeyId":"W","write_secretAccessKey":"x","write_sessionToken":"y",)"
                           R"("write_prefix":"d/drv/w/m1/","write_scope":"rw",)"
                           R"("write_expires_in_seconds":1200,"write_refresh_in_seconds":600})",
                       Moment{0, 0});
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_EQ(r->refresh_at, (Moment{600, 0}));
  EXPECT_EQ(r->expires_at, (Moment{3600, 0}));
  ASSERT_TRUE(r->write);
  EXPECT_EQ(r->write->prefix, "d/drv/w/m1/");
  // The reply has no endpoint for the workspace credential, which takes over the main one.
  EXPECT_EQ(r->write->endpoint, r->endpoint);
  EXPECT_EQ(r->write->expires_at, (Moment{1200, 0}));
  EXPECT_EQ(r->storage_layout, 2u);
  s3::R2 client = r->client();
  // The client's endpoint has lost the scheme and the trailing slash that the lease still carries.
  EXPECT_EQ(client.endpoint(), "127.0.0.1:9000");
  EXPECT_EQ(client.creds().access_key_id, "AK");
  EXPECT_EQ(client.creds().session_token, "TOKEN-1");
  EXPECT_EQ(r->write->client().creds().access_key_id, "W");
}

// Without a layout in the answer, the credential's shape decides: a rw credential with no write
// prefix means 1, a read-only one with a write prefix means 2. A pinned 2 refuses both an explicit
// 1 and a missing layout that would otherwise count as 1. For layout 2 the main credential must be
// read-only and cover the drive's own prefix, and a workspace prefix must lie under w/ within it.
TEST(LeaseLayout, TheLayoutDecidesWhatMayBeWritten) {
  struct Case {
    LayoutFacts facts;
    std::optional<uint64_t> pinned;
    std::optional<uint64_t> layout;  // nullopt: refused with `refusal`
    std::string refusal;
  };
  // A string_view does not convert implicitly to the std::string that the facts hold, so the
  // constant is converted once here.
  const std::string ro(kReadOnlyScope);
  const Case cases[] = {
      {{std::nullopt, "rw", "x/", std::nullopt}, std::nullopt, 1, ""},
      {{1, "rw", "x/", std::nullopt}, std::nullopt, 1, ""},
      {{1, "rw", "x/", std::nullopt}, 2,
       std::nullopt,
       "DOWNGRADE REFUSED: this Mac has seen drive drv as layout 2, and the gateway now answers layout 1 with a "
       "rw credential over x/; a drive's layout cannot change, so nothing will be shipped or published with it"},
      {{std::nullopt, "rw", "x/", std::nullopt}, 2, std::nullopt,
       "DOWNGRADE REFUSED: this Mac has seen drive drv as layout 2, and the gateway now answers no layout with a "
       "rw credential over x/; a drive's layout cannot change, so nothing will be shipped or published with it"},
      {{3, "rw", "x/", std::nullopt}, std::nullopt, std::nullopt,
       "drive drv is storage layout 3, which this client does not know, so nothing is written"},
      {{2, ro, "d/drv/", std::nullopt}, 2, 2, ""},
      {{std::nullopt, ro, "d/drv/", "d/drv/w/m1/"}, std::nullopt, 2, ""},
      {{2, ro, "d/other/", std::nullopt}, std::nullopt, std::nullopt,
       "the gateway minted a credential over d/other/ for drive drv, whose prefix is d/drv/"},
      {{2, "object-read-write", "d/drv/", std::nullopt}, std::nullopt, std::nullopt,
       "the gateway says drive drv is layout 2 but minted a object-read-write credential over d/drv/: on layout 2 "
       "no client may write committed keys, so this credential is not used to write"},
      {{2, ro, "d/drv/", "d/drv/c/m1/"}, std::nullopt, std::nullopt,
       "the workspace credential for drive drv is scoped to d/drv/c/m1/, outside d/drv/w/"},
  };
  for (const Case& c : cases) {
    auto r = check_layout(c.facts, "drv", c.pinned);
    if (c.layout) {
      ASSERT_TRUE(r.ok()) << r.error();
      EXPECT_EQ(*r, *c.layout);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), c.refusal);
    }
  }
}

struct LeasesFixture : ::testing::Test {
  // The clock given here is the gateway client's, which times its wait for an answer. It does not
  // reach Leases, whose own clock keeps its default.
  void start(standin::Options opt, Gateway::Clock clock = platform::monotonic_nanos) {
    opt.db_path = dir.join("gateway.db");
    opt.store_endpoint = "http://127.0.0.1:9000";
    std::string why;
    s = Standin::start(opt, &why);
    ASSERT_TRUE(s) << why;
    auto g = Gateway::create(s->base(), "test-token", std::move(clock));
    ASSERT_TRUE(g.ok());
    leases.emplace(std::move(g).value());
  }
  testing::TempDir dir;
  std::unique_ptr<Standin> s;
  std::optional<Leases> leases;
};

// The refresh time itself already counts as due: one second earlier the held lease is returned
// without a request, and exactly at refresh_at a second request goes out.
TEST_F(LeasesFixture, ALeaseIsKeptUntilItsRefreshTimeAndRenewedAfter) {
  start({});
  Moment t0 = Moment::now();
  auto first = leases->credential("drv", t0);
  ASSERT_TRUE(first.ok()) << first.error().text();
  // Copied because the pointer from credential is valid only until the next call on leases, and
  // the values are compared after later calls.
  const Lease lease = **first;
  EXPECT_EQ(lease.prefix, "d/drv/");
  EXPECT_EQ(lease.endpoint, "http://127.0.0.1:9000");
  EXPECT_FALSE(lease.secret_access_key.empty());
  ASSERT_TRUE(leases->credential("drv", Moment{lease.refresh_at.secs - 1, lease.refresh_at.nanos}).ok());
  EXPECT_EQ(s->requests("credentials").size(), 1u);

  auto renewed = leases->credential("drv", lease.refresh_at);
  ASSERT_TRUE(renewed.ok());
  EXPECT_NE((*renewed)->access_key_id, lease.access_key_id);
  EXPECT_EQ(s->requests("credentials").size(), 2u);
  EXPECT_EQ(s->requests("credentials")[0].body, "");

  // The renewed lease is far from its refresh time, so the third request can only come from forget
  // having dropped it.
  leases->forget("drv");
  auto minted = leases->credential("drv", Moment::now());
  ASSERT_TRUE(minted.ok());
  EXPECT_EQ(s->requests("credentials").size(), 3u);
}

TEST_F(LeasesFixture, AFailedRenewalKeepsTheLeaseInHandUntilItExpires) {
  start({});
  auto first = leases->credential("drv", Moment::now());
  ASSERT_TRUE(first.ok());
  const Lease lease = **first;
  // The fault has to last through the five failing calls below, three from the refresh time on,
  // one at expiry and one after it, until clear_faults ends it.
  s->set_fault("credentials", Fault{Fault::Kind::Unavailable, -1, "3", "{}"});
  testing::StderrCapture capture;
  for (int i = 0; i < 3; i++) {
    auto held = leases->credential("drv", lease.refresh_at.plus(std::chrono::seconds(i)));
    ASSERT_TRUE(held.ok()) << held.error().text();
    EXPECT_EQ((*held)->access_key_id, lease.access_key_id);
  }
  // The three calls are a second apart, so the remaining life reads 1800s, 1799s and 1798s. The
  // full sentence therefore matches once and its common part three times.
  EXPECT_EQ(capture.count("pelkos-r2: drive drv: credential refresh FAILED, still using the one in hand which "
                          "expires in 1800s: r2 POST v1/drives/drv/credentials: HTTP 503: "),
            1u);
  EXPECT_EQ(capture.count("credential refresh FAILED"), 3u);
  EXPECT_EQ(capture.text().find(lease.secret_access_key), std::string::npos);
  // The stall is recorded although the calls succeeded: it tells of the failing renewal, not of
  // whether a lease is in hand.
  ASSERT_TRUE(leases->stalled("drv").has_value());
  EXPECT_EQ(leases->stalled("drv")->fault, reach::Fault::Unreachable);

  // At expires_at exactly the lease is already over, so the failed renewal is now returned as the
  // error.
  auto expired = leases->credential("drv", lease.expires_at);
  ASSERT_FALSE(expired.ok());
  EXPECT_EQ(expired.error().text().rfind("r2 config: the credential for drive drv expired and the gateway would "
                                         "not mint another, so this drive cannot be read: r2 POST ",
                                         0),
            0u)
      << expired.error().text();
  // At this moment the old lease would still have been usable, so the failure shows that the call
  // at expiry removed it. The error is now the plain HTTP one with its status.
  auto still = leases->credential("drv", lease.refresh_at);  // the old lease is gone for good
  ASSERT_FALSE(still.ok());
  EXPECT_EQ(still.error().status, 503);

  s->clear_faults();
  ASSERT_TRUE(leases->credential("drv", Moment::now()).ok());
  EXPECT_FALSE(leases->stalled("drv").has_value());
}

TEST_F(LeasesFixture, AClockThatJumpedPastExpiryNeverGetsTheStaleCredential) {
  testing::StillClock clock;  // the gateway client's: its answer limit passes when the test says
  start({}, clock.reader());
  auto first = leases->credential("drv", Moment::now());
  ASSERT_TRUE(first.ok());
  const Lease lease = **first;
  s->set_fault("credentials", Fault{Fault::Kind::Hang, 1});  // the renewal is held until the client gives up
  // Real time is still well before the expiry, so only the moment passed to credential says that
  // the lease is over.
  const Moment woke_at = lease.expires_at.plus(std::chrono::hours(24));
  std::optional<Result<const Lease*, R2Error>> woke;
  std::atomic<bool> returned{false};
  // credential blocks until the answer limit passes, so it runs on its own thread while this one
  // moves the clock. This thread leaves leases alone until the join, since Leases has no lock.
  std::thread renewing([&] {
    woke = leases->credential("drv", woke_at);
    returned = true;
  });
  // Once the stand-in holds the renewal and the client has looked at the clock twice more, the
  // client is waiting for the answer: the answer limit then passes at once.
  const bool held = testing::eventually([&] { return s->requests("credentials").size() == 2; }) && clock.seen(2);
  if (held) clock.now += std::chrono::nanoseconds(std::chrono::seconds(20)).count();
  const bool gave_up = held && testing::eventually([&] { return returned.load(); });
  if (!gave_up) s.reset();  // frees the held renewal, so that the test ends
  renewing.join();
  // The assertions wait until after the join: a failing ASSERT returns from the test, and
  // destroying a thread that is still joinable ends the process.
  ASSERT_TRUE(gave_up) << "the renewal was not held, or the client waited on past its answer limit";
  ASSERT_TRUE(woke.has_value());
  ASSERT_FALSE(woke->ok());
  EXPECT_EQ(woke->error().text(),
            "r2 config: the credential for drive drv expired and the gateway would not mint another, so this drive "
            "cannot be read: r2 http: the gateway did not answer POST /v1/drives/drv/credentials: the gateway sent "
            "nothing for 20 s while its answer was due");
  // The hang was set for one request, so the same moment now gets a new credential.
  auto fresh = leases->credential("drv", woke_at);
  ASSERT_TRUE(fresh.ok()) << fresh.error().text();
  EXPECT_NE((*fresh)->access_key_id, lease.access_key_id);
}

TEST_F(LeasesFixture, RefusedOrMalformedMintsLeaveNoLeaseAndSayWhy) {
  // These options stay in force for the whole test, so a plain mint is malformed. Each later fault
  // replaces one answer, which gives three kinds of failure in turn.
  standin::Options opt;
  opt.refresh_in = 3600;
  opt.expires_in = 3600;
  start(opt);
  auto bad = leases->credential("drv", Moment::now());
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text(), "r2 config: the gateway minted a credential due for refresh at 3600s of a 3600s life");
  EXPECT_EQ(leases->stalled("drv")->fault, reach::Fault::Content);

  s->set_fault("credentials", Fault{Fault::Kind::OkNotCreated, 1});
  auto ok_not_created = leases->credential("drv", Moment::now());
  ASSERT_FALSE(ok_not_created.ok());
  EXPECT_EQ(ok_not_created.error().text(), "r2 POST v1/drives/drv/credentials: HTTP 200: ");

  s->set_fault("credentials", Fault{Fault::Kind::Revoked, 1});
  auto revoked = leases->credential("drv", Moment::now());
  ASSERT_FALSE(revoked.ok());
  // The stall keeps the error's text, so a caller can still tell a revoked machine from another
  // refusal after the call is over.
  EXPECT_TRUE(gateway::revoked(leases->stalled("drv")->message));
  EXPECT_EQ(leases->stalled("drv")->fault, reach::Fault::Denied);
}

}  // namespace
}  // namespace pelk::lease
