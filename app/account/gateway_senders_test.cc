// The five senders' mappings, each row, on a scripted link and a GUI thread of the test's own.
#include <gtest/gtest.h>

#include <QObject>

#include <future>
#include <memory>

#include "app/account/devices_sender.h"
#include "app/account/gateway_call.h"
#include "app/account/live_settings_request.h"
#include "app/account/url_parts.h"
#include "app/account/people_request.h"
#include "app/account/testing/qt_loop.h"
#include "app/account/testing/scripted_link.h"
#include "platform/desktop/testing/log_capture.h"

namespace pelk::app::account {
namespace {

using namespace GatewayRetry;
using testing::awaitResult;
using testing::ScriptedLink;
using testing::spinUntil;

// Builds a failed attempt. `sent` has three states: true when the request went out, false when it
// didn't, and nullopt when nobody can tell; the rows below depend on that difference. The text is
// derived from the code, so `fails(-1001, true)` carries "URLError -1001", which the expected
// errors and log lines repeat word for word.
AttemptResult fails(int code, std::optional<bool> sent) {
  return Err(AttemptError(Failed{TransportError{code, "URLError " + std::to_string(code)}, sent}));
}
// An answer with any status counts as a completed attempt, 503 included, so only `fails` stands
// for a broken transport.
AttemptResult answers(long status, std::string body = "{}") { return Answer{status, std::move(body)}; }

const std::string kBase = "https://gw.test/base";

// gtest builds a new fixture for each test, so the link's counts and the captured log start fresh
// there, but not between the rounds of a loop inside one test. Tables that need a clean slate per
// row make their own ScriptedLink and LogCapture.
class Senders : public ::testing::Test {
 protected:
  void SetUp() override { testing::guiApp(); }
  QObject context;  // on the GUI thread
  ScriptedLink link;
  desktop::testing::LogCapture log;
};

// ---- gatewayCall ----

struct AccountSeen {
  // Every note the offline hook was given, in order. A nullopt entry is the call that takes the
  // note down again, so an outage that showed one reads {note, nullopt}.
  std::vector<std::optional<std::string>> offline;
  // Token, status and body of each answer passed to the check, in order of arrival.
  std::vector<std::tuple<std::string, long, std::string>> checked;
  // Starts true and is only ever and-ed, so one call on the wrong thread keeps it false. It also
  // stays true when no hook ran, so it means something only beside a check on `offline` or
  // `checked`.
  bool hooksOnGui = true;
};

// The hooks hold `seen` by reference, so it must outlive the call; each test declares it before
// awaitResult for that reason. The GUI thread is read from the context here, once, and each hook
// compares the thread it runs on with it.
AccountSide accountSide(QObject* context, ScriptedLink& link, AccountSeen& seen) {
  QThread* gui = context->thread();
  return AccountSide{context, link.link(),
                     [&seen, gui](const std::optional<std::string>& note) {
                       seen.hooksOnGui = seen.hooksOnGui && QThread::currentThread() == gui;
                       seen.offline.push_back(note);
                     },
                     [&seen, gui](const std::string& token, long status, const std::string& body) {
                       seen.hooksOnGui = seen.hooksOnGui && QThread::currentThread() == gui;
                       seen.checked.emplace_back(token, status, body);
                     }};
}

TEST_F(Senders, GatewayCallWithAnUnusableAddressIsMalformedAndSendsNothing) {
  for (std::string base : {"", "not a url", "http://gw.test", "ftp://127.0.0.1/", "http://127.0.0.2:8080"}) {
    SCOPED_TRACE(base);
    AccountSeen seen;
    // A 200 is ready, so a call that did reach the link would succeed and fail this test at once.
    link.script = {answers(200)};
    auto got = awaitResult<GatewayCallResult>([&](auto done) {
      gatewayCall(accountSide(&context, link, seen), {"GET", "/v1/me", {}}, "tok", base, std::nullopt, done);
    });
    ASSERT_TRUE(got);
    ASSERT_FALSE(got->ok());
    EXPECT_EQ(got->error(), GatewayCallError(SignInError{SignInError::Malformed{"where PELK DRIVE is"}}));
    // The count isn't reset between rounds, so zero here covers all the addresses tried so far.
    EXPECT_EQ(link.attempts, 0u);
    EXPECT_TRUE(seen.checked.empty());
  }
  // Only an address that is a URL but may not carry a token is named on the gateway log.
  EXPECT_EQ(log.matching("a gateway must be https").size(), 3u);
  EXPECT_EQ(log.matching("pelkDrive[gateway] error: a gateway must be https, or loopback for a test, not \"http://gw.test\"").size(), 1u);
}

TEST_F(Senders, GatewayCallHandsEveryAnswerToTheCheckFirst) {
  // At this layer a status is not an error: 401 and 503 come back as values just as 200 does, and
  // judging them is left to the check hook and the caller.
  for (long status : {200L, 401L, 503L}) {
    AccountSeen seen;
    link.script = {answers(status, "{\"reason\":\"revoked\"}")};
    // The fixture's link serves all three rounds, so its count goes back to zero along with each
    // new script.
    link.attempts = 0;
    bool checkedFirst = false;
    auto got = awaitResult<GatewayCallResult>([&](auto done) {
      gatewayCall(accountSide(&context, link, seen), {"GET", "/v1/me", {}}, "tok", kBase, std::nullopt,
                  [&, done](GatewayCallResult r) {
                    // Read inside the completion itself. Looking at `seen.checked` after
                    // awaitResult would show that the check ran, but not that it ran before the
                    // caller got its answer.
                    checkedFirst = seen.checked.size() == 1;
                    done(std::move(r));
                  });
    });
    ASSERT_TRUE(got && got->ok());
    EXPECT_EQ(got->value(), (Answer{status, "{\"reason\":\"revoked\"}"}));
    EXPECT_TRUE(checkedFirst);
    EXPECT_EQ(seen.checked.at(0), std::make_tuple(std::string("tok"), status, std::string("{\"reason\":\"revoked\"}")));
    EXPECT_TRUE(seen.hooksOnGui);
  }
  // Requests pile up over the three rounds, so this looks at the last one, the 503.
  EXPECT_EQ(link.requests.back().url, "https://gw.test/base/v1/me");
  EXPECT_EQ(link.requests.back().timeout, 20);
}

TEST_F(Senders, GatewayCallPassesThePolicysErrors) {
  struct Row {
    std::string name;
    std::string method;
    std::optional<std::string> note;
    std::vector<AttemptResult> script;
    // How long an outage may last before the call gives up, on the link's own clock. Zero makes
    // the first failure in an outage already past it.
    double cap;
    GatewayCallError error;
    std::vector<std::optional<std::string>> offline;
  };
  const std::string note = "Waiting for the internet to come back. We'll finish signing you in as soon as it does.";
  // The three ways a call can end without an answer. -1001 known to be sent, with no note, stays a
  // plain TransportError; -1009 with a cap of 0 becomes Offline, and the note goes up and comes
  // down; a POST whose fate is unknown becomes Unsure at once and shows no note, since repeating
  // it could do the work twice.
  const std::vector<Row> rows = {
      {"a transport failure without a note", "GET", std::nullopt, {fails(-1001, true)}, 120,
       Error(TransportError{-1001, "URLError -1001"}), {}},
      {"an outage past the cap with a note", "POST", note, {fails(-1009, false)}, 0,
       Error(Offline{TransportError{-1009, "URLError -1009"}}), {note, std::nullopt}},
      {"a write whose answer was lost", "POST", note, {fails(-1001, std::nullopt)}, 120,
       Error(Unsure{TransportError{-1001, "URLError -1001"}}), {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ScriptedLink scripted;
    scripted.script = r.script;
    scripted.cap = r.cap;
    AccountSeen seen;
    auto got = awaitResult<GatewayCallResult>([&](auto done) {
      gatewayCall(accountSide(&context, scripted, seen), {r.method, "/v1/orgs", {}}, "tok", kBase, r.note, done);
    });
    ASSERT_TRUE(got);
    ASSERT_FALSE(got->ok());
    EXPECT_EQ(got->error(), r.error);
    EXPECT_EQ(seen.offline, r.offline);
    // No answer arrived in any row, so the check must not have been called with an invented one.
    EXPECT_TRUE(seen.checked.empty());
    EXPECT_TRUE(seen.hooksOnGui);
  }
}

// The same failure that makes a POST Unsure in the table above is waited out here, because reading
// twice does no harm. The note goes up, the second attempt gets the 200, and the note is cleared.
TEST_F(Senders, GatewayCallReadsOutlastAnOutageAndComeBack) {
  // A GET with a note is rereadable: a timeout of unknown fate waits for the link instead.
  link.script = {fails(-1001, std::nullopt), answers(200)};
  AccountSeen seen;
  auto got = awaitResult<GatewayCallResult>([&](auto done) {
    gatewayCall(accountSide(&context, link, seen), {"GET", "/v1/auth/config", {}}, "", kBase, "note", done);
  });
  ASSERT_TRUE(got && got->ok());
  EXPECT_EQ(seen.offline, (std::vector<std::optional<std::string>>{"note", std::nullopt}));
  EXPECT_EQ(link.attempts, 2u);
  // No token, no authorization header.
  EXPECT_TRUE(link.requests.at(0).headers.empty());
}

TEST_F(Senders, GatewayCallRefusesABodyThatIsNotText) {
  AccountSeen seen;
  auto got = awaitResult<GatewayCallResult>([&](auto done) {
    // The byte 0xff can't occur in UTF-8, so the JSON body can't be written out. The call must end
    // with SerialisationError before the link is touched, hence no script and zero attempts.
    gatewayCall(accountSide(&context, link, seen), {"POST", "/v1/devices", {{"name", "\xff"}}}, "tok", kBase,
                std::nullopt, done);
  });
  ASSERT_TRUE(got && !got->ok());
  EXPECT_TRUE(std::holds_alternative<SerialisationError>(got->error()));
  EXPECT_EQ(link.attempts, 0u);
}

// ---- DevicesModel.send ----

TEST_F(Senders, DevicesSendMapsEveryOutcomeWithItsNotes) {
  // Slotted into the middle of the notes, as in "We'll sign out Studio as soon as it does" and "so
  // it didn't sign out Studio", so it has to be a bare verb phrase without a capital or full stop.
  const std::string words = "sign out Studio";
  struct Row {
    std::string name;
    std::string base;
    std::vector<AttemptResult> script;
    double cap;
    DeviceSendResult result;
    // The exact sequence the note hook should receive, nullopt being the moment the waiting note
    // is cleared.
    std::vector<std::optional<std::string>> notes;
    size_t attempts;
  };
  // notDone is for outcomes where the action surely didn't take effect or was turned down; unknown
  // covers both the outage and the lost answer, and a note tells the two apart. In the outage row
  // the waiting note goes up, is cleared, and is followed by the final one, after three attempts.
  // The "2 minutes" in that text is fixed wording: the row's cap is 0.
  const std::vector<Row> rows = {
      {"an address that may not carry it", "http://gw.test", {answers(200)}, 120, {DeviceSendResult::Kind::notDone, ""},
       {}, 0},
      {"200", kBase, {answers(200, "{\"sessions_ended\":2}")}, 120,
       {DeviceSendResult::Kind::done, "{\"sessions_ended\":2}"}, {}, 1},
      {"any 2xx", kBase, {answers(204, "")}, 120, {DeviceSendResult::Kind::done, ""}, {}, 1},
      {"another status", kBase, {answers(404, "{}")}, 120, {DeviceSendResult::Kind::notDone, ""}, {}, 1},
      {"another failure", kBase, {Err(AttemptError(Failed{TransportError{-1011, "bad"}, false}))}, 120,
       {DeviceSendResult::Kind::notDone, ""}, {}, 1},
      {"an outage past the cap", kBase, {fails(-1009, false)}, 0, {DeviceSendResult::Kind::unknown, ""},
       {"Waiting for the internet to come back. We'll sign out Studio as soon as it does.", std::nullopt,
        "This device couldn't reach PELK DRIVE for 2 minutes, so it didn't sign out Studio. Nothing was sent. Check your Wi-Fi, then try again."},
       3},
      {"a timed-out write that may have been sent", kBase, {fails(-1001, std::nullopt)}, 120,
       {DeviceSendResult::Kind::unknown, ""},
       {"The connection dropped just after this device asked PELK DRIVE to sign out Studio, so we can't tell yet whether it happened. Check the list once you're back online before trying again."},
       1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ScriptedLink scripted;
    scripted.script = r.script;
    scripted.cap = r.cap;
    std::vector<std::optional<std::string>> notes;
    bool notesOnGui = true;
    // The hook runs during awaitResult and writes to locals of this round, so both are declared
    // before the sender.
    DevicesSender sender({&context, scripted.link(), [&](const std::optional<std::string>& n) {
                            notesOnGui = notesOnGui && QThread::currentThread() == context.thread();
                            notes.push_back(n);
                          }, {}});
    auto got = awaitResult<DeviceSendResult>([&](auto done) {
      sender.send({"POST", "/v1/devices/d1/sign-out", {}}, {r.base, "tok", "d0"}, words, done);
    });
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, r.result);
    EXPECT_EQ(notes, r.notes);
    EXPECT_TRUE(notesOnGui);
    EXPECT_EQ(scripted.attempts, r.attempts);
    // The row with an unusable address sends nothing, and front() on an empty vector would be
    // undefined.
    if (!scripted.requests.empty()) {
      // Content type and body always go, an empty body as "{}".
      const Request& sent = scripted.requests.front();
      EXPECT_EQ(sent.body, "{}");
      // Compares the whole list, so an extra header or another order fails too.
      EXPECT_EQ(sent.headers, (std::vector<std::pair<std::string, std::string>>{
                                  {"authorization", "Bearer tok"}, {"content-type", "application/json"}}));
    }
  }
}

// ---- LiveSettingsService.request ----

SignedIn session(std::string gateway) {
  SignedIn s;
  s.gateway = std::move(gateway);
  // The token that must turn up as "Bearer device-token" in the people requests further down.
  s.token = "device-token";
  return s;
}

TEST_F(Senders, LiveSettingsRequestMapsEveryOutcome) {
  // Log lines name the route and not the record: the request goes to /v1/drives/7f3a9c but is
  // logged as /v1/drives/:id, and the action "rename Photos" appears as <private>. A change that
  // lets the id or the name through breaks these rows.
  const std::string answered = "pelkDrive[settings] error: PATCH /v1/drives/:id answered ";
  const nlohmann::json rename{{"display_name", "Photos"}};
  struct Row {
    std::string name;
    // nullopt means nobody is signed in. That and a gateway unfit for the token both come back as
    // a 401 made up locally, with no attempt on the link and nothing logged here.
    std::optional<SignedIn> signedIn;
    std::optional<nlohmann::json> body;
    std::vector<AttemptResult> script;
    ControlAnswer answer;
    // Compared except in the offline row, where the number of tries isn't fixed and its 0 is
    // ignored.
    size_t attempts;
    std::string line;  // the error line, when one is due
  };
  // The error word is taken only when it is a string: {"error":"not_owner"} with 403 gives
  // "not_owner", while {"error":7} and the non-JSON "oops" give nullopt. In all three the raw body
  // is handed on unchanged. A refusal keeps its status; a failure after sending is `failed` and
  // carries none.
  const std::vector<Row> rows = {
      {"no session", std::nullopt, rename, {answers(200)}, ControlAnswer::answered(401, {}, {}), 0, ""},
      {"an address that may not carry the token", session("http://gw.test"), rename, {answers(200)},
       ControlAnswer::answered(401, {}, {}), 0, ""},
      {"an address that is no URL", session("not a url"), rename, {answers(200)}, ControlAnswer::answered(401, {}, {}),
       0, ""},
      {"204 without a body", session(kBase), rename, {answers(204, "")}, ControlAnswer::ok(""), 1, ""},
      {"2xx keeps its body", session(kBase), rename, {answers(200, "{\"ok\":true}")}, ControlAnswer::ok("{\"ok\":true}"),
       1, ""},
      {"a string error", session(kBase), rename, {answers(403, "{\"error\":\"not_owner\"}")},
       ControlAnswer::answered(403, "not_owner", "{\"error\":\"not_owner\"}"), 1, answered + "403 while trying to <private>"},
      {"a number under error", session(kBase), rename, {answers(400, "{\"error\":7}")},
       ControlAnswer::answered(400, std::nullopt, "{\"error\":7}"), 1, answered + "400 while trying to <private>"},
      {"a body that is not JSON", session(kBase), rename, {answers(500, "oops")},
       ControlAnswer::answered(500, std::nullopt, "oops"), 1, answered + "500 while trying to <private>"},
      {"409 is ordinary here", session(kBase), rename, {answers(409, "{}")}, ControlAnswer::answered(409, {}, "{}"), 1,
       answered + "409 while trying to <private>"},
      {"a failure after sending", session(kBase), rename, {fails(-1001, true)}, ControlAnswer::failed(), 1,
       "pelkDrive[settings] error: PATCH /v1/drives/:id failed: unsure: URLError -1001"},
      // The link stays down until the cap: offline, and no failure to report.
      {"offline past the cap", session(kBase), rename, {fails(-1009, false)}, ControlAnswer::offline(), 0, ""},
      // Sent without its body a rename could come back 2xx though nothing was renamed.
      {"a body that cannot be written", session(kBase), nlohmann::json{{"display_name", std::string("\xff\xfe")}},
       {answers(200)}, ControlAnswer::failed(), 0,
       "pelkDrive[settings] error: PATCH /v1/drives/:id not sent: its body cannot be written"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ScriptedLink scripted;
    scripted.script = r.script;
    desktop::testing::LogCapture lines;
    // The session is handed over as a function and not a value, so the service asks for it; here
    // it answers with the row's own.
    LiveSettingsRequests service({&context, scripted.link(), [&] { return r.signedIn; }, desktop::appLogger("settings")});
    auto got = awaitResult<ControlAnswer>([&](auto done) {
      service.request("PATCH", "/v1/drives/7f3a9c", r.body, "rename Photos", done);
    });
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, r.answer);
    // Offline, every attempt fails having sent nothing until the cap has passed on the link's clock.
    if (r.answer.kind != ControlAnswer::Kind::offline) {
      EXPECT_EQ(scripted.attempts, r.attempts);
    } else {
      // The row sets no cap, so the link's default applies, and the clock must have run for at
      // least 120.
      EXPECT_GE(scripted.clock, 120.0);
    }
    // Equality with the whole list: an empty `line` demands silence from this logger, and any
    // other demands exactly that one line.
    EXPECT_EQ(lines.matching("pelkDrive[settings]"), r.line.empty() ? std::vector<std::string>{}
                                                                      : std::vector<std::string>{r.line});
  }
}

// An id joined into a path stays one segment whatever it holds, so it cannot address another route.
TEST(PathSegment, KeepsAnIdInItsSegment) {
  // Characters that would end a segment or start a query or fragment are escaped, and so is "%"
  // itself, so "50%" becomes "50%25". Dots are escaped only when they are the entire id: ".."
  // turns into "%2E%2E", since URL handling would otherwise read it as a step up, while "a..b"
  // stays. Text beyond ASCII goes byte by byte, so é gives %C3%A9.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"7f3a9c-0e_1.b~", "7f3a9c-0e_1.b~"},
      {"a/b", "a%2Fb"},
      {"x?y=1#z", "x%3Fy%3D1%23z"},
      {"..", "%2E%2E"},
      {".", "%2E"},
      {"a..b", "a..b"},
      {"50%", "50%25"},
      {"\xc3\xa9 t", "%C3%A9%20t"},
      {"", ""},
  };
  for (const auto& [id, segment] : rows) EXPECT_EQ(pathSegment(id), segment) << id;
}

// ---- sendPeopleRequest ----

TEST_F(Senders, PeopleAnswersMapEveryStatus) {
  using PeopleWire::Answer;
  // The caller's own sentence for a 404. It is used when the error word is not_found or the body
  // can't be read; another error word lets the server's reason through instead.
  const std::string gone = "That isn’t on your team any more, or you can’t see it now.";
  // Only four fields, which together are enough to count as a row. Without `reason` it would not
  // be one, as a case below shows.
  const std::string row = R"({"identity_id":"id-2","reason":"direct","grant_id":"g9","level":"edit"})";
  // Filled by position: level is fifth, reason sixth and grant id eighth, the rest empty. A field
  // added to or moved within DriveRow shifts these values.
  PeopleWire::DriveRow current{"id-2", {}, {}, {}, "edit", "direct", {}, "g9", {}, {}, {}, {}, {}, {}};
  struct Row {
    std::string method;
    long status;
    std::string body;
    Answer answer;
    // The short form logToken() should give. "ok" also tells the loop that no log line is due.
    std::string token;
    // What stands in brackets in the log line. A missing reason reads "no reason", but one that is
    // present and empty stays empty, so the 422 row logs "()".
    std::string reason;
  };
  // The log line names the refusal's own reason, used or not, and "no reason" without one.
  const std::vector<Row> rows = {
      {"GET", 200, "{\"x\":1}", {Answer::Ok{"{\"x\":1}"}}, "ok", ""},
      {"POST", 201, "", {Answer::Ok{""}}, "ok", ""},
      {"PATCH", 401, "{}", {Answer::Bare::signIn}, "401", "no reason"},
      {"PATCH", 403, R"({"error":"fresh_sign_in"})", {Answer::Bare::freshSignIn}, "403 fresh_sign_in", "no reason"},
      {"PATCH", 403, R"({"error":"forbidden","reason":"Only owners can."})", {Answer::Refused{"Only owners can."}}, "refused",
       "Only owners can."},
      {"PATCH", 403, R"({"error":"forbidden"})", {Answer::Refused{"That isn’t yours to change."}}, "refused", "no reason"},
      {"PATCH", 403, R"({"reason":"No error word, so no reason."})", {Answer::Refused{"That isn’t yours to change."}},
       "refused", "No error word, so no reason."},
      {"PATCH", 409, "{\"error\":\"stale\",\"current\":" + row + "}", {Answer::Conflict{current}}, "409", "no reason"},
      {"PATCH", 409, "{}", {Answer::Conflict{std::nullopt}}, "409", "no reason"},
      // A current row without its reason is not a row; the error word beside it still counts.
      {"PATCH", 403, R"({"error":"fresh_sign_in","current":{"identity_id":"id-2"}})", {Answer::Bare::freshSignIn},
       "403 fresh_sign_in", "no reason"},
      {"POST", 422, R"({"error":"invalid","reason":"Pick a level."})", {Answer::Refused{"Pick a level."}}, "refused",
       "Pick a level."},
      {"POST", 422, R"({"error":"invalid","reason":""})", {Answer::Failed{422}}, "failed 422", ""},
      {"GET", 404, R"({"error":"gone","reason":"Moved."})", {Answer::Bare::unavailable}, "404 no route", "Moved."},
      {"PATCH", 404, R"({"error":"gone","reason":"Moved."})", {Answer::Refused{"Moved."}}, "refused", "Moved."},
      {"PATCH", 404, R"({"error":"not_found","reason":"Moved."})", {Answer::Refused{gone}}, "refused", "Moved."},
      {"DELETE", 404, "not json", {Answer::Refused{gone}}, "refused", "no reason"},
      {"GET", 500, "{}", {Answer::Failed{500}}, "failed 500", "no reason"},
      {"GET", 302, "", {Answer::Failed{302}}, "failed 302", "no reason"},
  };
  // One 404 body, {"error":"gone","reason":"Moved."}, ends two ways by method: a GET is
  // unavailable, a PATCH is Refused with "Moved.". With not_found a PATCH shows the caller's
  // sentence instead, though the log still says "Moved.". A 403 needs an error word before its
  // reason is used, and a 422 with an empty reason falls through to Failed{422}.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.method + " " + std::to_string(r.status) + " " + r.body);
    ScriptedLink scripted;
    scripted.script = {answers(r.status, r.body)};
    desktop::testing::LogCapture lines;
    PeopleSide side{&context, scripted.link(), [] { return std::optional<SignedIn>(session(kBase)); },
                    desktop::appLogger("people")};
    auto got = awaitResult<Answer>([&](auto done) {
      sendPeopleRequest(side, r.method, "/v1/drives/dr1/people/id-2", std::nullopt, {}, gone, "change someone's access", done);
    });
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, r.answer);
    EXPECT_EQ(got->logToken(), r.token);
    auto logged = lines.matching("pelkDrive[people]");
    if (r.token == "ok") {
      EXPECT_TRUE(logged.empty());
    } else {
      EXPECT_EQ(logged, std::vector<std::string>{"pelkDrive[people] error: " + r.method +
                                                 " /v1/drives/:id/people/:id answered " + std::to_string(r.status) +
                                                 " (" + r.reason + ") while trying to <private>"});
    }
  }
  // No status leads to offline, so the table can't reach this token and it is checked directly.
  EXPECT_EQ((Answer{Answer::Bare::offline}).logToken(), "offline");
}

// A model can go while its request is out (a settings page closed, the program quitting): the
// worker's answer must then be dropped, not posted to the object that went.
TEST_F(Senders, AnAnswerToAContextThatWentIsDropped) {
  using PeopleWire::Answer;
  for (const std::string which : {"people", "settings"}) {
    SCOPED_TRACE(which);
    ScriptedLink scripted;
    scripted.script = {answers(200, "{}")};
    std::promise<void> release;
    // A shared_future can be copied, which the closure below needs, since the link holding it is
    // copied into the request.
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> reached;
    GatewayRetry::Link link = scripted.link();
    // Wraps the scripted attempt to stop the worker halfway: it reports that it got here, then
    // waits until the test has destroyed the context. A promise can be set only once, so this
    // suits a single attempt, which the scripted 200 ensures.
    link.attempt = [send = link.attempt, released, &reached](const GatewayRetry::Request& r, const CancelToken& c) {
      reached.set_value();
      released.wait();
      return send(r, c);
    };
    auto gone = std::make_unique<QObject>();
    // The answer's closure holds this; it expires once the closure is dropped, run or not.
    auto held = std::make_shared<int>(0);
    // Watches the closure without keeping it alive. The strong pointer is moved into the closure
    // below, so no copy stays behind in the test to stop it expiring.
    std::weak_ptr<int> watch = held;
    bool answered = false;
    const auto signedIn = [] { return std::optional<SignedIn>(session(kBase)); };
    if (which == "people") {
      sendPeopleRequest({gone.get(), link, signedIn, desktop::appLogger("people")}, "GET", "/v1/orgs/o1/people",
                        std::nullopt, {}, "gone", "see the team", [held = std::move(held), &answered](Answer) {
                          answered = true;
                        });
    } else {
      // The service is local to this branch and is gone before the answer comes, so a request
      // under way must not depend on the service object either.
      LiveSettingsRequests service({gone.get(), link, signedIn, desktop::appLogger("settings")});
      service.request("GET", "/v1/orgs/o1", std::nullopt, "see the team",
                      [held = std::move(held), &answered](ControlAnswer) { answered = true; });
    }
    // The order of these three steps is the test: the worker is inside its attempt, then the
    // context goes, then the worker may answer. Released earlier, the answer could still reach a
    // living context and nothing would be shown.
    reached.get_future().wait();
    gone.reset();
    release.set_value();
    // Waiting for the closure to be dropped gives the next check its weight; without it,
    // `answered` could be false merely because the worker hadn't finished.
    EXPECT_TRUE(spinUntil([&] { return watch.expired(); }));
    EXPECT_FALSE(answered);
  }
}

TEST_F(Senders, PeopleRequestWithoutASessionOrOnAFailure) {
  using PeopleWire::Answer;
  // No session, an address without a scheme, and plain http to a host that isn't loopback. All
  // three ask the user to sign in, and the link is never tried.
  for (std::optional<SignedIn> signedIn : {std::optional<SignedIn>(), std::optional<SignedIn>(session("gw.test")),
                                           std::optional<SignedIn>(session("http://10.0.0.1:80"))}) {
    ScriptedLink scripted;
    PeopleSide side{&context, scripted.link(), [&] { return signedIn; }, desktop::appLogger("people")};
    auto got = awaitResult<Answer>([&](auto done) {
      sendPeopleRequest(side, "GET", "/v1/orgs/o1/people", std::nullopt, {}, "gone", "see the team", done);
    });
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, (Answer{Answer::Bare::signIn}));
    EXPECT_EQ(scripted.attempts, 0u);
  }
  // A request that may have arrived is not sent again; a link down past the cap is offline, which
  // is no fault to log; one that comes back within it carries the request through.
  struct Row {
    std::string what;
    std::vector<AttemptResult> script;
    std::optional<double> linkBackAt;
    Answer answer;
    std::vector<std::string> logged;
    // Zero means the count isn't compared, as for the outage, whose number of tries isn't fixed.
    size_t attempts;
  };
  // Failed{0} marks a failure with no status behind it. The last row fails three times without
  // sending and then gets its 200, so four attempts are expected, and nothing is logged.
  const std::vector<Row> rows = {
      {"a timeout after sending", {fails(-1001, true)}, std::nullopt, {Answer::Failed{0}},
       {"pelkDrive[people] error: GET /v1/orgs/:id/people failed: unsure: URLError -1001"}, 1},
      {"offline past the cap", {fails(-1009, false)}, std::nullopt, {Answer::Bare::offline}, {}, 0},
      {"offline, then back", {fails(-1009, false), fails(-1009, false), fails(-1009, false), answers(200)}, std::nullopt,
       {Answer::Ok{"{}"}}, {}, 4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ScriptedLink scripted;
    scripted.script = r.script;
    scripted.linkBackAt = r.linkBackAt;
    desktop::testing::LogCapture lines;
    PeopleSide side{&context, scripted.link(), [] { return std::optional<SignedIn>(session(kBase)); },
                    desktop::appLogger("people")};
    auto got = awaitResult<Answer>([&](auto done) {
      sendPeopleRequest(side, "GET", "/v1/orgs/o1/people", std::nullopt, {}, "gone", "see the team", done);
    });
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, r.answer);
    EXPECT_EQ(lines.matching("pelkDrive[people]"), r.logged);
    if (r.attempts) {
      EXPECT_EQ(scripted.attempts, r.attempts);
    }
  }
}

TEST_F(Senders, PeopleRequestsFrameNullsAndQueries) {
  ScriptedLink scripted;
  scripted.script = {answers(200)};
  // The base ends in a slash here, yet the URLs expected below have a single one before "v1", so
  // the join must not double it.
  PeopleSide side{&context, scripted.link(), [] { return std::optional<SignedIn>(session(kBase + "/")); },
                  desktop::appLogger("people")};
  auto run = [&](const std::string& method, const std::string& path, std::optional<nlohmann::json> body,
                 QueryItems query) {
    auto got = awaitResult<PeopleWire::Answer>([&](auto done) {
      sendPeopleRequest(side, method, path, body, query, "gone", "change someone's access", done);
    });
    ASSERT_TRUE(got);
  };
  // The nulls have to travel as written: a key holding null and a missing key are different JSON,
  // and the comparison below tells them apart.
  run("PATCH", "/v1/drives/dr1/people/id-2",
      nlohmann::json{{"level", "view"}, {"expires_at", nullptr}, {"expect_grant_id", nullptr}}, {});
  run("DELETE", "/v1/drives/dr1/people/id-2", std::nullopt, {});
  // The value holds a space and an ampersand. Both must be escaped, or "2" would be read as a
  // second parameter: "g 1&2" goes out as "g%201%262".
  run("DELETE", "/v1/drives/dr1/people/id-2", std::nullopt, {{"expect_grant_id", "g 1&2"}});
  // Asserted, not just expected, because the lines after it index into the list.
  ASSERT_EQ(scripted.requests.size(), 3u);
  EXPECT_EQ(scripted.requests[0].url, "https://gw.test/base/v1/drives/dr1/people/id-2");
  // Parsed before comparing, so the order of keys in the text doesn't matter.
  EXPECT_EQ(nlohmann::json::parse(*scripted.requests[0].body),
            (nlohmann::json{{"level", "view"}, {"expires_at", nullptr}, {"expect_grant_id", nullptr}}));
  EXPECT_EQ(scripted.requests[1].url, "https://gw.test/base/v1/drives/dr1/people/id-2");
  EXPECT_EQ(scripted.requests[1].body, std::nullopt);
  // Without a body there is no content-type header either, unlike the devices sender, which sends
  // "{}" and names its type even when there is nothing to say.
  EXPECT_EQ(scripted.requests[1].headers,
            (std::vector<std::pair<std::string, std::string>>{{"authorization", "Bearer device-token"}}));
  EXPECT_EQ(scripted.requests[2].url, "https://gw.test/base/v1/drives/dr1/people/id-2?expect_grant_id=g%201%262");
}

}  // namespace
}  // namespace pelk::app::account
