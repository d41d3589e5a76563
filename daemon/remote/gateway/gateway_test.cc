#include "daemon/remote/gateway/gateway.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "daemon/remote/s3/r2.h"
#include "platform/clock.h"
#include "platform/loopback.h"
#include "testing/log_capture.h"
#include "testing/eventually.h"
#include "testing/refusing_port.h"
#include "testing/still_clock.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::gateway {
namespace {

using standin::Fault;
using standin::Standin;

std::unique_ptr<Standin> start_standin(const testing::TempDir& dir, standin::Options opt = {}) {
  opt.db_path = dir.join("gateway.db");
  if (opt.store_endpoint.empty()) opt.store_endpoint = "http://127.0.0.1:1";
  std::string why;
  auto s = Standin::start(opt, &why);
  EXPECT_TRUE(s) << why;
  return s;
}

TEST(GatewayNew, AcceptsHttpsAndLoopbackHttpOnly) {
  struct Case {
    const char* base;
    bool accepted;
  };
  const Case cases[] = {
      {"https://gateway.example", true},
      {"http://127.0.0.1:8080", true},
      {"http://[::1]:9/api", true},
      {"http://localhost", true},
      {"http://localhost.example", false},
      {"http://127.0.0.2:80", false},
      {"ftp://127.0.0.1", false},
      {"gateway.example", false},
  };
  for (const Case& c : cases) {
    auto gw = Gateway::create(c.base, "t");
    EXPECT_EQ(gw.ok(), c.accepted) << c.base;
    if (!gw.ok()) {
      EXPECT_EQ(gw.error().text(),
                std::string("r2 config: a gateway must be https, or loopback for a test, not \"") + c.base + "\"");
    }
  }
  // All trailing slashes go, not just one, so that appending a path such as "/v1/drives/d" gives a
  // single slash at the joint.
  auto trimmed = Gateway::create("https://g.example/api///", "t");
  ASSERT_TRUE(trimmed.ok());
  EXPECT_EQ(trimmed->base(), "https://g.example/api");
  auto no_token = Gateway::create("https://g.example", "");
  ASSERT_FALSE(no_token.ok());
  EXPECT_EQ(no_token.error().text(), "r2 config: the gateway session token is empty");
  // The base is judged before the token.
  EXPECT_NE(Gateway::create("http://g.example", "").error().text().find("must be https"), std::string::npos);
}

// The object-store client picks plain http, and the gateway client allows it, for exactly the same
// addresses.
TEST(LoopbackRule, BothClientsJudgeAnAddressAlike) {
  // The rule works on the spelling, not on the parsed address: upper case, the long form of ::1
  // and the IPv4-mapped form are all refused. A colon must be followed by digits and nothing else,
  // which is why "localhost:" and "[::1]:http" fail.
  const std::pair<const char*, bool> rows[] = {
      {"localhost", true},
      {"localhost:9000", true},
      {"localhost:99999", true},  // any digits make a port
      {"127.0.0.1", true},
      {"127.0.0.1:9000", true},
      {"[::1]", true},
      {"[::1]:9000", true},
      {"::1", true},
      {"LOCALHOST", false},
      {"Localhost:80", false},
      {"127.0.0.2", false},
      {"127.8.9.10", false},
      {"[0:0:0:0:0:0:0:1]", false},
      {"::ffff:127.0.0.1", false},
      {"[::1]x", false},
      {"[::1]:", false},
      {"[::1]:http", false},
      {"[::1", false},
      {"[::2]:1", false},
      {"localhost:", false},
      {"localhost:9000:1", false},
      {"localhost.example", false},
      {"10.0.0.5:9000", false},
      {"example.com:9000", false},
      {"http://localhost:9000", false},
      {"", false},
  };
  for (const auto& [address, loopback] : rows) {
    EXPECT_EQ(platform::is_loopback_address(address), loopback) << address;
    EXPECT_EQ(s3::R2::is_loopback(address), loopback) << address;
    EXPECT_EQ(Gateway::create(std::string("http://") + address + "/api", "t").ok(), loopback) << address;
  }
}

// A refused connection means that no byte of the request was sent, so even a POST may be tried
// again here.
TEST(GatewayRetry, ARefusedPortIsTriedThreeTimesThenGivenUp) {
  const testing::RefusingPort nobody;
  const int port = nobody.port();
  auto gw = Gateway::create("http://127.0.0.1:" + std::to_string(port), "t");
  ASSERT_TRUE(gw.ok());
  testing::StderrCapture capture;
  platform::Stopwatch watch;
  auto r = gw->post("/v1/drives/d/publications", std::string("{}"));
  double took = watch.seconds();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, R2Error::Kind::Http);
  EXPECT_NE(r.error().text().find("the gateway did not answer POST /v1/drives/d/publications: "
                                  "connecting (TCP or TLS): "),
            std::string::npos)
      << r.error().text();
  // Two waits: 200-300 ms, then 600-900 ms.
  EXPECT_GE(took, 0.8);
  EXPECT_EQ(capture.count("on all 3 attempts at POST /v1/drives/d/publications; giving up"), 1u);
  // Retry lines are limited to one a minute for the whole process.
  size_t retry_lines = capture.count("trying again in ");
  // Zero is a valid count: an earlier test in the same process may have used up this minute's
  // line. The loop below then finds nothing to check.
  EXPECT_LE(retry_lines, 1u);
  for (const auto& line : capture.lines()) {
    size_t at = line.find("attempt 1/3 failed, trying again in ");
    if (at == std::string::npos) continue;
    // 36 is the length of the searched text, so the substring starts at the number and stoi stops
    // at the first character after its digits. Only the first wait is matched, a 200 ms base
    // stretched by less than half.
    int ms = std::stoi(line.substr(at + 36));
    EXPECT_GE(ms, 200);
    EXPECT_LT(ms, 300);
  }
}

TEST(GatewayRetry, AnAcceptedRequestThatHangsIsNeverResent) {
  testing::TempDir dir;
  auto s = start_standin(dir);
  s->set_fault("publications", Fault{Fault::Kind::Hang});
  testing::StillClock clock;
  auto gw = Gateway::create(s->base(), "test-token", clock.reader());
  ASSERT_TRUE(gw.ok());
  // Written by the client thread and read only after join(), which makes the plain optional safe
  // to share; the atomic flag just tells the test that the call has returned.
  std::optional<Result<Reply, R2Error>> r;
  std::atomic<bool> returned{false};
  std::thread client([&] {
    r = gw->post("/v1/drives/d/publications", std::string("{\"op_id\":\"x\"}"));
    returned = true;
  });
  // The stand-in holds the request it took; two further looks at the clock mean the client is
  // waiting for its answer. Then the answer limit passes at once.
  bool waiting = testing::eventually([&] { return !s->requests("publications").empty(); }) && clock.seen(2);
  // Moves by exactly the limit, so this also shows that a silence of 20 s already counts as too
  // long.
  if (waiting) clock.now += std::chrono::nanoseconds(std::chrono::seconds(20)).count();
  const bool gave_up = waiting && testing::eventually([&] { return returned.load(); });
  const size_t sent = s->requests("publications").size();
  s.reset();  // frees the held request, and the client with it should it still wait
  // Joining comes before the first ASSERT after the thread's start, since an early return with a
  // joinable std::thread would terminate the process.
  client.join();
  ASSERT_TRUE(gave_up) << "the client waits on past the answer limit";
  ASSERT_TRUE(r.has_value());
  ASSERT_FALSE(r->ok());
  EXPECT_EQ(r->error().kind, R2Error::Kind::Http);
  EXPECT_EQ(r->error().text(),
            "r2 http: the gateway did not answer POST /v1/drives/d/publications: the gateway sent nothing "
            "for 20 s while its answer was due");
  EXPECT_EQ(sent, 1u);
}

TEST(GatewayReplies, RetryAfterReachesTheBodyOfA503) {
  testing::TempDir dir;
  auto s = start_standin(dir);
  auto gw = Gateway::create(s->base(), "test-token");
  ASSERT_TRUE(gw.ok());
  struct Case {
    const char* header;
    const char* body;
    const char* want;
  };
  // A header of "7" turns "{}" into one field without a comma, while a body that has fields gets
  // the new one in front, followed by a comma. Blanks around the number are ignored; a header that
  // isn't a number leaves the body alone.
  const Case cases[] = {
      {"7", "{}", R"({"retry_after":7})"},
      {" 7 ", R"({"retry":true,"x":1})", R"({"retry_after":7,"retry":true,"x":1})"},
      {"soon", "{}", "{}"},
      {"", "{}", "{}"},
  };
  for (const Case& c : cases) {
    s->set_fault("heads", Fault{Fault::Kind::Unavailable, 1, c.header, c.body});
    auto r = gw->get("/v1/drives/d/heads?limit=1");
    // A 503 is still a successful call at this level: an error means that no usable answer came,
    // and judging the status is left to the caller.
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->status, 503);
    EXPECT_EQ(r->body, c.want) << c.header;
  }
  EXPECT_EQ(with_retry_after(500, std::string("7"), "{}"), "{}");
  // An array has no place for a named field, so it passes through unchanged even with status 503.
  EXPECT_EQ(with_retry_after(503, std::string("7"), "[1]"), "[1]");
}

TEST(GatewayReplies, EveryRequestCarriesTheBearerToken) {
  testing::TempDir dir;
  auto s = start_standin(dir);
  auto wrong = Gateway::create(s->base(), "not-a-session");
  ASSERT_TRUE(wrong.ok());
  auto r = wrong->get("/v1/drives/d/heads?limit=1");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->status, 401);
  EXPECT_TRUE(signed_out(unexpected("GET", "/v1/drives/d/heads?limit=1", *r).text()));
}

TEST(GatewayTexts, ErrorTextTestsReadOnlyTheirMarkers) {
  auto status = [](uint16_t code, std::string body) {
    return R2Error::status_error("POST", "v1/drives/d/x", code, std::move(body)).text();
  };
  EXPECT_TRUE(revoked(status(401, R"({"reason":"revoked"})")));
  EXPECT_FALSE(revoked(status(403, R"({"reason":"revoked"})")));
  // The same words inside a transport error's message don't count; the status has to come from a
  // status error.
  EXPECT_FALSE(revoked(R2Error::http(R"(x: HTTP 401 {"reason":"revoked"})").text()));
  EXPECT_TRUE(signed_out(status(401, R"({"detail":"signed_out"})")));
  // The value must match up to its closing quote, or a longer reason with the same beginning would
  // pass.
  EXPECT_FALSE(signed_out(status(401, R"({"detail":"signed_out_later"})")));
  EXPECT_EQ(reply_reason(status(409, R"({"reason":"busy"})")), "busy");
  EXPECT_EQ(reply_reason(R2Error::config("no status").text()), std::nullopt);

  struct Case {
    const char* body;
    std::optional<int> seconds;
  };
  // The wait is clamped to 1 to 60 seconds, so 0 becomes 1 and 600 becomes 60. A number without
  // "retry":true gives nothing, and neither does a retry mark without a number.
  const Case cases[] = {
      {R"({"retry_after":7,"retry":true})", 7},
      {R"({"retry_after":0,"retry":true})", 1},
      {R"({"retry_after":600,"retry":true})", 60},
      {R"({"retry_after":7})", std::nullopt},
      {R"({"retry": true})", std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = retry_after(status(503, c.body));
    EXPECT_EQ(got.has_value(), c.seconds.has_value()) << c.body;
    if (got && c.seconds) {
      EXPECT_EQ(got->count(), *c.seconds);
    }
  }
  EXPECT_TRUE(retry_503(status(503, R"({"retry":true})")));
  EXPECT_FALSE(retry_503(status(500, R"({"retry":true})")));
}

TEST(GatewayTexts, FaultsSortGatewayErrors) {
  struct Case {
    R2Error error;
    reach::Fault fault;
  };
  auto st = [](uint16_t code) { return R2Error::status_error("GET", "k", code, ""); };
  // A redirect (302) is sorted with the unreachable cases, not with content, as are 408 and 429
  // among the 4xx codes. Config and protocol errors carry no status and fall to Content.
  const Case cases[] = {
      {R2Error::http("x"), reach::Fault::Unreachable}, {st(302), reach::Fault::Unreachable},
      {st(408), reach::Fault::Unreachable},           {st(429), reach::Fault::Unreachable},
      {st(503), reach::Fault::Unreachable},           {st(401), reach::Fault::Denied},
      {st(403), reach::Fault::Denied},                {st(404), reach::Fault::Content},
      {st(410), reach::Fault::Content},               {R2Error::config("x"), reach::Fault::Content},
      {R2Error::protocol("x"), reach::Fault::Content},
  };
  for (const Case& c : cases) EXPECT_EQ(fault_of(c.error), c.fault) << c.error.text();
}

TEST(GatewayMoment, ArithmeticSaturatesInsteadOfWrapping) {
  // 900 ms plus 200 ms overflows the nanosecond part: 1,100,000,000 carries one second, giving 11
  // s and 100,000,000 ns.
  Moment m{10, 900000000};
  Moment later = m.plus(std::chrono::milliseconds(200));
  EXPECT_EQ(later.secs, 11u);
  EXPECT_EQ(later.nanos, 100000000u);
  EXPECT_EQ(Moment::saturating_duration_since(later, m), std::chrono::milliseconds(200));
  EXPECT_EQ(Moment::saturating_duration_since(m, later), std::chrono::nanoseconds(0));
  // Five seconds below the top of the range, adding 6 goes one past it. plus_seconds reports that
  // as nothing, whereas plus stops at the largest second.
  const Moment edge{UINT64_MAX - 5, 0};
  EXPECT_FALSE(edge.plus_seconds(6).has_value());
  EXPECT_EQ(edge.plus(std::chrono::seconds(60)).secs, UINT64_MAX);
}

}  // namespace
}  // namespace pelk::gateway
