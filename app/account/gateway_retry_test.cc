/*
 * Checks the retry policy against a scripted link in place of a network. A ScriptedLink supplies
 * the attempt results, the clock, the pauses and the cancellation that run or send works with, and
 * records attempts, waits, sleeps, notices and log lines for comparison. A table of cases takes
 * run through its branches; separate tests take the jitter, the pauses of a long outage and the
 * time that attempts themselves use. The rest check send's copy of the request with its log lines,
 * the host labels and the two verdict functions.
 */
#include "app/account/gateway_retry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/account/testing/scripted_link.h"
#include "platform/desktop/testing/log_capture.h"

namespace pelk::app::account {
namespace {

using namespace GatewayRetry;
using testing::ScriptedLink;

AttemptResult fails(int code, std::optional<bool> sent) {
  return Err(AttemptError(Failed{TransportError{code, "URLError " + std::to_string(code)}, sent}));
}
AttemptResult failsWithout(std::optional<bool> sent) {  // not a URL error
  return Err(AttemptError(Failed{TransportError{std::nullopt, "a disk error"}, sent}));
}
AttemptResult answers(long status) { return Answer{status, "{}"}; }

// The texts hold for a jitter of 0, when the pauses are 200 and 600 ms; another draw changes the
// last number.
const std::string kRetry1 = "the gateway at gw.test failed before the request was sent (URLError -1009); attempt 1/3 failed, trying again in 200 ms";
const std::string kRetry2 = "the gateway at gw.test failed before the request was sent (URLError -1009); attempt 2/3 failed, trying again in 600 ms";
const std::string kDown = "the link to gw.test is down (URLError -1009); waiting up to 120 s for it";

// Rows fill these fields by position, so a field added or moved here shifts the values in the rows
// of cases.
struct Case {
  std::string name;
  std::vector<AttemptResult> script;
  // False stands for a write, which run repeats only when it is known unsent; true for a request
  // that may be repeated even though it may have arrived.
  std::optional<bool> rereadable;  // none: no outlast
  double cap = 120;
  std::optional<double> linkBackAt;
  // Counts link waits from 0, quick pauses included: 0 cancels in the first pause of 0.2 s, 1 in
  // the second wait.
  std::optional<size_t> cancelAtWait;
  // What should happen.
  size_t attempts;
  // With an outlast the quick pauses go through the link's wait too, so they are listed here;
  // sleeps gets them only when there is no outlast.
  std::vector<double> waits;
  std::vector<double> sleeps;
  std::vector<bool> notices;
  std::vector<std::string> lines;
  Outcome outcome;
};

// A script shorter than the number of attempts repeats its last entry, as in the first row, where
// one failure serves three attempts. In the row with the link back at 2.5 s the quick pauses put
// the start of the outage at 0.2 + 0.6 = 0.8 s; the 1 s wait ends at 1.8, the 2 s wait is cut at
// 2.5, and the elapsed 1.7 s are logged as 1 because the cast drops the fraction. A first failure
// with verdict true skips the quick pauses, so its waits start at 1.
std::vector<Case> cases() {
  const TransportError offline{-1009, "URLError -1009"};
  const TransportError timedOut{-1001, "URLError -1001"};
  return {
      {"unsent three times without an outlast: two retries, the error returned",
       {fails(-1009, false)}, std::nullopt, 120, {}, {}, 3, {}, {0.2, 0.6}, {}, {kRetry1, kRetry2}, Err(Error(offline))},
      {"an unsent failure then an answer",
       {fails(-1004, false), answers(200)}, std::nullopt, 120, {}, {}, 2, {}, {0.2}, {},
       {"the gateway at gw.test failed before the request was sent (URLError -1004); attempt 1/3 failed, trying again in 200 ms"},
       Answer{200, "{}"}},
      {"cannot connect with an unknown verdict is still unsent",
       {fails(-1004, std::nullopt), answers(204)}, std::nullopt, 120, {}, {}, 2, {}, {0.2}, {},
       {"the gateway at gw.test failed before the request was sent (URLError -1004); attempt 1/3 failed, trying again in 200 ms"},
       Answer{204, "{}"}},
      {"a timeout known unsent is quick-retried",
       {fails(-1001, false), answers(200)}, std::nullopt, 120, {}, {}, 2, {}, {0.2}, {},
       {"the gateway at gw.test failed before the request was sent (URLError -1001); attempt 1/3 failed, trying again in 200 ms"},
       Answer{200, "{}"}},
      {"a timeout with an unknown verdict is not",
       {fails(-1001, std::nullopt), answers(200)}, std::nullopt, 120, {}, {}, 1, {}, {}, {}, {}, Err(Error(timedOut))},
      {"a request that was sent is never quick-retried",
       {fails(-1009, true), answers(200)}, std::nullopt, 120, {}, {}, 1, {}, {}, {}, {}, Err(Error(offline))},
      {"a 503 is an answer",
       {answers(503)}, false, 120, {}, {}, 1, {}, {}, {}, {}, Answer{503, "{}"}},
      {"a timed-out write whose verdict is unknown: unsure at once",
       {fails(-1001, std::nullopt)}, false, 120, {}, {}, 1, {}, {}, {},
       {"a write to gw.test may have arrived and its answer was lost (URLError -1001); not sending it again"},
       Err(Error(Unsure{timedOut}))},
      {"the same request marked rereadable waits for the link",
       {fails(-1001, std::nullopt), answers(200)}, true, 120, {}, {}, 2, {1}, {}, {true, false},
       {"the link to gw.test is down (URLError -1001); waiting up to 120 s for it",
        "the link to gw.test is back after 1 s; the call went through"},
       Answer{200, "{}"}},
      {"a write known unsent that is offline waits too",
       {fails(-1009, false), fails(-1009, false), fails(-1009, false), answers(201)}, false, 120, {}, {}, 4,
       {0.2, 0.6, 1}, {}, {true, false}, {kRetry1, kRetry2, kDown, "the link to gw.test is back after 1 s; the call went through"},
       Answer{201, "{}"}},
      {"the link back at 2.5 s ends the 2 s pause early (1.7 s after the outage began)",
       {fails(-1009, false), fails(-1009, false), fails(-1009, false), fails(-1009, false), answers(200)}, true, 120, 2.5,
       {}, 5, {0.2, 0.6, 1, 2}, {}, {true, false},
       {kRetry1, kRetry2, kDown, "the link to gw.test is back after 1 s; the call went through"}, Answer{200, "{}"}},
      {"a cap of 0 gives up at once",
       {fails(-1009, false)}, true, 0, {}, {}, 3, {0.2, 0.6}, {}, {true, false},
       {kRetry1, kRetry2, "the link to gw.test is down (URLError -1009); waiting up to 0 s for it",
        "the link to gw.test did not come back within 0 s; the call was not sent"},
       Err(Error(Offline{offline}))},
      {"a non-URL error is never retried and logs code 0",
       {failsWithout(std::nullopt)}, false, 120, {}, {}, 1, {}, {}, {},
       {"a write to gw.test may have arrived and its answer was lost (URLError 0); not sending it again"},
       Err(Error(Unsure{TransportError{std::nullopt, "a disk error"}}))},
      {"a non-URL error of a read ends with that error",
       {failsWithout(false)}, true, 120, {}, {}, 1, {}, {}, {}, {}, Err(Error(TransportError{std::nullopt, "a disk error"}))},
      {"an error that is not a failed attempt is passed on unchanged",
       {Err(AttemptError(TransportError{-1011, "bad server response"}))}, true, 120, {}, {}, 1, {}, {}, {}, {},
       Err(Error(TransportError{-1011, "bad server response"}))},
      {"an error that is not offline after the outage began ends it, balanced",
       {fails(-1009, true), Err(AttemptError(Failed{TransportError{-1011, "bad"}, true}))}, true, 120, {}, {}, 2, {1}, {},
       {true, false}, {kDown}, Err(Error(TransportError{-1011, "bad"}))},
      {"a lost answer after the outage began ends it, balanced",
       {fails(-1009, false), fails(-1009, false), fails(-1009, false), fails(-1005, true)}, false, 120, {}, {}, 4,
       {0.2, 0.6, 1}, {}, {true, false},
       {kRetry1, kRetry2, kDown,
        "a write to gw.test may have arrived and its answer was lost (URLError -1005); not sending it again"},
       Err(Error(Unsure{TransportError{-1005, "URLError -1005"}}))},
      {"cancelled while waiting for the link: told false, then cancelled",
       {fails(-1009, true)}, true, 120, {}, size_t{1}, 2, {1, 2}, {}, {true, false}, {kDown}, Err(Error(Cancelled{}))},
      {"cancelled during a quick pause with an outlast: never told true",
       {fails(-1009, false)}, true, 120, {}, size_t{0}, 1, {0.2}, {}, {}, {kRetry1}, Err(Error(Cancelled{}))},
  };
}

TEST(GatewayRetryPolicy, EveryEdgeCase) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    ScriptedLink s;
    s.script = c.script;
    s.cap = c.cap;
    s.linkBackAt = c.linkBackAt;
    s.cancelAtWait = c.cancelAtWait;
    std::optional<Outlast> outlast;
    if (c.rereadable) outlast = s.outlast(*c.rereadable);
    Outcome got = run("gw.test", outlast, s.pieces(), [&] { return s.link().attempt(Request{}, s.cancel); }, s.cancel);
    EXPECT_EQ(s.attempts, c.attempts);
    EXPECT_EQ(s.waits, c.waits);
    EXPECT_EQ(s.sleeps, c.sleeps);
    EXPECT_EQ(s.notices, c.notices);
    EXPECT_EQ(s.lines, c.lines);
    // Stops the test on a mismatch, because value() and error() below must fit the state of the
    // result.
    ASSERT_EQ(got.ok(), c.outcome.ok());
    if (got.ok()) {
      EXPECT_EQ(got.value(), c.outcome.value());
    } else {
      EXPECT_EQ(got.error(), c.outcome.error());
    }
  }
}

TEST(GatewayRetryPolicy, QuickPausesAreStretchedByTheJitter) {
  // The largest draw below 0.5 keeps the pauses inside [0.2, 0.3) and [0.6, 0.9).
  const double top = std::nextafter(0.5, 0.0);
  ScriptedLink s;
  s.script = {fails(-1009, false)};
  // For the first draw 1 + u rounds to 1.5 and 0.2 * 1.5 would reach 0.3, so run's bound just
  // below 0.3 applies and truncation logs 299 ms. The second draw gives 0.6 * 1.25 = 0.75.
  s.jitters = {top, 0.25};
  Outcome got = run("gw.test", std::nullopt, s.pieces(), [&] { return s.link().attempt(Request{}, s.cancel); }, s.cancel);
  EXPECT_FALSE(got.ok());
  ASSERT_EQ(s.sleeps.size(), 2u);
  EXPECT_GE(s.sleeps[0], 0.2);
  EXPECT_LT(s.sleeps[0], 0.3);
  EXPECT_DOUBLE_EQ(s.sleeps[1], 0.75);
  EXPECT_EQ(s.lines.at(0).substr(s.lines[0].size() - 9), "in 299 ms");
  EXPECT_EQ(s.lines.at(1).substr(s.lines[1].size() - 9), "in 750 ms");
}

TEST(GatewayRetryPolicy, AnOutageWaitsOneTwoFourThenFiveUntilTheCap) {
  ScriptedLink s;
  s.script = {fails(-1009, false)};
  Outcome got = run("gw.test", s.outlast(true), s.pieces(), [&] { return s.link().attempt(Request{}, s.cancel); }, s.cancel);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), Error(Offline{TransportError{-1009, "URLError -1009"}}));
  EXPECT_EQ(s.notices, (std::vector<bool>{true, false}));
  // The two quick pauses come first, so index 2 is the first outage wait, and the slice up to
  // index 6 must not run past the end.
  ASSERT_GT(s.waits.size(), 6u);
  EXPECT_EQ(std::vector<double>(s.waits.begin() + 2, s.waits.begin() + 6), (std::vector<double>{1, 2, 4, 5}));
  double outage = 0;
  for (size_t i = 2; i < s.waits.size(); ++i) {
    if (i >= 5) {
      EXPECT_EQ(s.waits[i], 5);
    }
    outage += s.waits[i];
  }
  // The last pause began below the cap and the give-up came once the cap was reached.
  EXPECT_LT(outage - s.waits.back(), 120);
  // 1 + 2 + 4 s make 7, and 23 waits of 5 s bring the sum to 122; the last of them began at 117,
  // still below the cap.
  EXPECT_GE(outage, 120);
  // Each wait is followed by one attempt, and the first attempt had no wait before it.
  EXPECT_EQ(s.attempts, s.waits.size() + 1);
  EXPECT_EQ(s.lines.back(), "the link to gw.test did not come back within 120 s; the call was not sent");
  // The outage is announced once, however many attempts fail during it.
  EXPECT_EQ(std::count(s.lines.begin(), s.lines.end(), kDown), 1);
}

TEST(GatewayRetryPolicy, AttemptsOfAnOutageCountTowardTheCap) {
  // Each attempt takes 20 s: the cap bounds the decision to try again, not the call.
  ScriptedLink s;
  // The first three are known unsent and use up the quick retries; the last one repeats with an
  // unknown verdict, which run may try again only because the outlast is rereadable. The elapsed
  // times run judges are 0, 21, 43, 67, 92, 117 and 142 s, and 142 ends the call.
  s.script = {fails(-1001, false), fails(-1001, false), fails(-1001, false), fails(-1001, std::nullopt)};
  s.attemptSeconds = 20;
  Outcome got = run("gw.test", s.outlast(true), s.pieces(), [&] { return s.link().attempt(Request{}, s.cancel); }, s.cancel);
  ASSERT_FALSE(got.ok());
  EXPECT_TRUE(std::holds_alternative<Offline>(got.error()));
  // Down at t = 60.8; after 1+20, 2+20, 4+20, 5+20, 5+20 s the elapsed time is 117, then 142.
  EXPECT_EQ(s.waits, (std::vector<double>{0.2, 0.6, 1, 2, 4, 5, 5, 5}));
  EXPECT_EQ(s.notices, (std::vector<bool>{true, false}));
}

TEST(GatewayRetrySend, ReplacesTheTimeoutAndLabelsAHostlessURL) {
  ScriptedLink s;
  s.script = {fails(-1009, false)};
  // The script fails three times before the outage starts, and a cap of 0 then ends the call
  // without a further attempt, hence the three requests below.
  s.cap = 0;
  Request built{"/v1/me", "GET", {{"authorization", "Bearer t"}}, std::nullopt, 60};
  desktop::testing::LogCapture capture;
  Outcome got = send(built, s.link(), s.outlast(true), s.cancel);
  ASSERT_FALSE(got.ok());
  ASSERT_EQ(s.requests.size(), 3u);
  for (const Request& r : s.requests) {
    EXPECT_EQ(r.timeout, 20);
    EXPECT_EQ(r.url, built.url);
    EXPECT_EQ(r.headers, built.headers);
  }
  // The lines go to the application's log, category "gateway", default level, word for word.
  auto lines = capture.matching("pelkDrive[gateway]");
  // Two quick retries, the start of the outage and the give-up make four lines.
  ASSERT_EQ(lines.size(), 4u);
  // Only the start is compared, because send draws a real jitter and the milliseconds vary. The
  // pause itself goes through the scripted wait.
  EXPECT_TRUE(lines[0].starts_with("pelkDrive[gateway] default: the gateway at ? failed before the request was sent (URLError -1009); attempt 1/3 failed, trying again in "));
  EXPECT_EQ(lines[2], "pelkDrive[gateway] default: the link to ? is down (URLError -1009); waiting up to 0 s for it");
  EXPECT_EQ(lines[3], "pelkDrive[gateway] default: the link to ? did not come back within 0 s; the call was not sent");
}

TEST(GatewayRetrySend, LabelsAreHosts) {
  EXPECT_EQ(hostLabel("https://gw.example:8443/v1/me"), "gw.example");
  EXPECT_EQ(hostLabel("http://[::1]:80/x"), "::1");
  EXPECT_EQ(hostLabel("/v1/me"), "?");
  EXPECT_EQ(hostLabel(""), "?");
}

TEST(GatewayRetryVerdicts, FailedBeforeSendingAndOffline) {
  struct Row {
    std::optional<int> code;
    std::optional<bool> sent;
    bool unsent;
  };
  // Rows that share a code show what the verdict decides: -1004 counts as unsent unless it is
  // known to be sent, while -1001, -1200 and -1005 need a known false. A known false is not enough
  // for -1011 or for an error without a code.
  const std::vector<Row> rows = {
      {-1004, std::nullopt, true}, {-1003, std::nullopt, true}, {-1006, false, true}, {-1009, std::nullopt, true},
      {-1004, true, false},        {-1001, false, true},        {-1001, std::nullopt, false}, {-1200, false, true},
      {-1200, std::nullopt, false}, {-1005, false, true},       {-1005, true, false},  {-1011, false, false},
      {std::nullopt, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code.value_or(0));
    EXPECT_EQ(failedBeforeSending(TransportError{r.code, ""}, r.sent), r.unsent);
  }
  // These are the seven codes in the switch of isOffline; a code added there belongs in this list
  // too.
  for (int code : {-1009, -1005, -1001, -1004, -1003, -1006, -1200}) EXPECT_TRUE(isOffline(TransportError{code, ""}));
  for (std::optional<int> code : {std::optional<int>(-1011), std::optional<int>(-1), std::optional<int>()})
    EXPECT_FALSE(isOffline(TransportError{code, ""}));
}

}  // namespace
}  // namespace pelk::app::account
