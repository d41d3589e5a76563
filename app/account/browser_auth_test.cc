/*
 * Checks the browser sign-in step by step against fixed strings and times, without a network, a
 * browser or a clock. Most tests walk a table of inputs and compare the whole result, errors
 * included, so a change in wording or in the order of checks shows up here. The Gate fixture
 * starts each of its tests with one attempt already pending, and its tests move time by passing
 * later dates to receive. Only the test of fresh attempts draws on the real random source. The
 * last test covers the URL parser that the rest relies on.
 */
#include "app/account/browser_auth.h"

#include <gtest/gtest.h>

#include <set>

#include "app/account/testing/print_errors.h"

namespace pelk::app::account {
namespace {

using SIE = SignInError;
using namespace std::chrono_literals;

// Any fixed moment would do; deadlines are reached by adding to it, so the tests are exact and
// never sleep.
const BrowserAuth::Date kNow = BrowserAuth::Date{} + 1'000'000s;

SIE malformed(std::string what) { return SIE{SIE::Malformed{std::move(what)}}; }
SIE bare(SIE::Bare b) { return SIE{b}; }

// A success gets a text too, so one comparison covers both outcomes and error() is never read from
// a result that has none.
std::string errorOf(const auto& result) { return result.ok() ? "(success)" : result.error().description(); }

// The rows vary one thing at a time: the status, the scheme, the host, then the client id. The
// scheme is compared as written, so "HTTPS" in capitals is refused.
TEST(BrowserAuth, ReadsTheConfiguration) {
  const SIE unread = malformed("which sign-in page to open");
  struct Case {
    int status;
    std::string body;
    // Nothing here means the row must succeed.
    std::optional<SIE> error;
  } cases[] = {
      {200, R"({"client_id":"client_1","authorize_url":"https://id.example.test/authorize?x=1"})", std::nullopt},
      {503, R"({"client_id":"client_1","authorize_url":"https://id.example.test/authorize"})",
       bare(SIE::Bare::notConfigured)},
      {503, "", bare(SIE::Bare::notConfigured)},
      {200, R"({"client_id":"client_1","authorize_url":"HTTPS://id.example.test/authorize"})", unread},
      {200, R"({"client_id":"client_1","authorize_url":"http://id.example.test/authorize"})", unread},
      // Plain http only to a page on this machine's loopback, as the gateway client allows it.
      {200, R"({"client_id":"client_1","authorize_url":"http://127.0.0.1:8080/sign-in"})", std::nullopt},
      {200, R"({"client_id":"client_1","authorize_url":"http://localhost/sign-in"})", std::nullopt},
      {200, R"({"client_id":"client_1","authorize_url":"http://127.0.0.2/sign-in"})", unread},
      {200, R"({"client_id":"client_1","authorize_url":"http://ana@127.0.0.1/sign-in"})", unread},
      {200, R"({"client_id":"client_1","authorize_url":"http://localhost.example.test/sign-in"})", unread},
      {200, R"({"client_id":"client_1","authorize_url":"ftp://127.0.0.1/sign-in"})", unread},
      {200, R"({"client_id":"client_1","authorize_url":"https://id.example.test/a b"})", unread},
      {200, R"({"client_id":"","authorize_url":"https://id.example.test/authorize"})", unread},
      {200, R"({"authorize_url":"https://id.example.test/authorize"})", unread},
      {200, R"({"client_id":7,"authorize_url":"https://id.example.test/authorize"})", unread},
      {200, R"({"client_id":"client_1"})", unread},
      {200, "not json", unread},
      {201, R"({"client_id":"client_1","authorize_url":"https://id.example.test/authorize"})", unread},
      {500, "", unread},
  };
  for (const Case& c : cases) {
    auto config = BrowserAuth::readConfig(c.status, c.body);
    if (!c.error) {
      ASSERT_TRUE(config.ok()) << c.body;
      // The 16 is the length of the text searched for, so this is the index of the address's first
      // character. The expected address is cut from there to the next quote, which shows that it
      // comes back unchanged.
      const size_t url = c.body.find("authorize_url\":\"") + 16;
      EXPECT_EQ(*config, (BrowserAuth::Config{"client_1", c.body.substr(url, c.body.find('"', url) - url)}));
    } else {
      ASSERT_FALSE(config.ok()) << c.status << " " << c.body;
      EXPECT_EQ(config.error(), *c.error) << c.status << " " << c.body;
    }
  }
  EXPECT_EQ(BrowserAuth::configCall(), (ControlPlane::Call{"GET", "/v1/auth/config", {}}));
}

TEST(BrowserAuth, AttemptsAreFreshUrlSafeAndOfTheirLengths) {
  const auto urlSafe = [](const std::string& s) {
    return s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") == std::string::npos;
  };
  // One set can hold both kinds, since a verifier of 43 characters never equals a state of 22; a
  // failed insert therefore means a repeat within one kind.
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const BrowserAuth::Attempt a = BrowserAuth::newAttempt();
    EXPECT_EQ(a.verifier.size(), 43u);
    EXPECT_EQ(a.challenge.size(), 43u);
    EXPECT_EQ(a.state.size(), 22u);
    EXPECT_TRUE(urlSafe(a.verifier) && urlSafe(a.challenge) && urlSafe(a.state)) << a.verifier << a.state;
    EXPECT_EQ(a.challenge, pkceChallenge(a.verifier));
    EXPECT_TRUE(seen.insert(a.verifier).second);
    EXPECT_TRUE(seen.insert(a.state).second);
  }
  // Without padding, the length is the bits divided by 6, rounded up: 1 byte is 8 bits and takes 2
  // characters, 2 bytes are 16 bits and take 3.
  EXPECT_EQ(randomURLToken(0), "");
  EXPECT_EQ(randomURLToken(1).size(), 2u);
  EXPECT_EQ(randomURLToken(2).size(), 3u);
}

// RFC 7636, appendix B.
TEST(BrowserAuth, PkceKnownAnswer) {
  const std::vector<uint8_t> octets = {116, 24,  223, 180, 151, 153, 224, 37, 79, 250, 96,  125, 216, 173, 187, 186,
                                       22,  212, 37,  77,  105, 214, 191, 240, 91, 88,  5,   88,  83,  132, 141, 121};
  // The text this produces is the verifier hashed in the next check, so the pair follows one
  // verifier from its bytes to its challenge.
  EXPECT_EQ(urlBase64(octets), "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
  EXPECT_EQ(pkceChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  // Both substitutions and the padding removal.
  EXPECT_EQ(urlBase64(std::vector<uint8_t>{0xfb, 0xff}), "-_8");
}

TEST(BrowserAuth, SignInPageItemsInOrderWithoutTheConfiguredQuery) {
  // The address brings a query and a fragment of its own: "prompt=none&x=1" must disappear and
  // "#top" must end up after the new query.
  const BrowserAuth::Config config{"client_1", "https://id.example.test/oauth/authorize?prompt=none&x=1#top"};
  const BrowserAuth::Attempt attempt{"v", "CHALLENGE-_", "STATE_-"};
  const std::string common =
      "https://id.example.test/oauth/authorize?client_id=client_1"
      "&redirect_uri=https://gw.example.test/base/auth/return&response_type=code&provider=hosted"
      "&code_challenge=CHALLENGE-_&code_challenge_method=S256&state=STATE_-&max_age=0";
  // The second row has a gateway ending in "/" and an empty hint, and must give the same page as
  // the first, with no doubled slash and no login_hint.
  struct Case {
    std::string gateway;
    std::optional<std::string> hint;
    std::string page;
  } cases[] = {
      {"https://gw.example.test/base", std::nullopt, common + "#top"},
      {"https://gw.example.test/base/", std::string(""), common + "#top"},
      {"https://gw.example.test/base", std::string("ana+drive@example.test"),
       common + "&login_hint=ana%2Bdrive@example.test#top"},
      {"https://gw.example.test/base", std::string("a&b=c d"), common + "&login_hint=a%26b%3Dc%20d#top"},
  };
  for (const Case& c : cases) {
    auto page = BrowserAuth::signInPageURL(config, attempt, c.gateway, c.hint);
    ASSERT_TRUE(page.ok()) << errorOf(page);
    EXPECT_EQ(*page, c.page);
    // The items read back in the table's order.
    auto items = UrlParts::parse(*page)->queryItems();
    ASSERT_TRUE(items);
    // Comparing the names as a list, not one by one, also catches an extra, missing or repeated
    // item.
    std::vector<std::string> names;
    for (const QueryItem& item : *items) names.push_back(item.name);
    std::vector<std::string> expected = {"client_id", "redirect_uri", "response_type", "provider", "code_challenge",
                                         "code_challenge_method", "state", "max_age"};
    if (c.hint && !c.hint->empty()) {
      expected.push_back("login_hint");
      // Reading the hint back decoded shows that the encoding loses nothing: "a%26b%3Dc%20d" is
      // "a&b=c d" again.
      EXPECT_EQ(queryValue("login_hint", *items), c.hint);
    }
    EXPECT_EQ(names, expected);
  }
  // A gateway at the root of its host.
  auto root = BrowserAuth::signInPageURL({"c", "https://id.example.test/authorize"}, attempt, "http://127.0.0.1:8080",
                                     std::nullopt);
  ASSERT_TRUE(root.ok());
  // The closing "&" in the searched text proves that the address ends at "return".
  EXPECT_NE(root->find("redirect_uri=http://127.0.0.1:8080/auth/return&"), std::string::npos) << *root;
  // The spaces keep this gateway from parsing, so no redirect address can be made from it.
  auto unmade = BrowserAuth::signInPageURL(config, attempt, "not a url", std::nullopt);
  ASSERT_FALSE(unmade.ok());
  EXPECT_EQ(unmade.error(), malformed("a sign-in page"));
}

// Scheme and host match in any case while the path must match exactly, so "/Callback" and
// "/callback/" fail. "pelkdrive:/callback" has no host, and the raw space in the last row stops
// the URL from parsing.
TEST(BrowserAuth, RecognisesTheCallback) {
  struct Case {
    std::string url;
    bool callback;
  } cases[] = {
      {"pelkdrive://auth/callback?code=c&state=s", true},
      {"PELKDRIVE://AUTH/callback?code=c", true},
      {"pelkdrive://auth/callback", true},
      {"pelkdrive://auth/Callback?code=c", false},
      {"pelkdrive://auth/callback/?code=c", false},
      {"pelkdrive://other/callback", false},
      {"pelkdrive:/callback", false},
      {"/callback", false},
      {"https://auth/callback", false},
      {"pelkdrive://confirm-online-only?x=1", false},
      {"pelkdrive://auth/call back", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isSignInCallback(c.url), c.callback) << c.url;
}

// Every test gets its own gate, with the attempt pending since kNow. A test that has used up the
// attempt calls begin again to go on.
class Gate : public ::testing::Test {
 protected:
  void SetUp() override { gate.begin(attempt, kNow); }
  // This and answered build whole Callback values, so one comparison checks both which kind came
  // back and what it carries.
  static BrowserAuth::Callback rejected(std::string reason) { return {BrowserAuth::Callback::Rejected{std::move(reason)}}; }
  static BrowserAuth::Callback answered(Result<std::string, SIE> code) {
    return {BrowserAuth::Callback::Answer{std::move(code)}};
  }
  // The gate compares only the state; its capitals let a lowercase "s7ate" show that case counts.
  const BrowserAuth::Attempt attempt{"verifier", "challenge", "S7ATE"};
  BrowserAuth::CallbackGate gate;
};

// These repeat the wording in browser_auth.cc, whose own constants sit in an unnamed namespace and
// cannot be used from here; a change to either text must be made in both places.
const std::string kNoneWaiting = "no sign-in is waiting (cancelled, timed out, or already answered)";
const std::string kOtherState = "its state is not this device's sign-in";

TEST_F(Gate, AnswersOneAttemptOnce) {
  ASSERT_TRUE(gate.pending);
  EXPECT_EQ(gate.pending->second, kNow + 600s);
  // At 599 seconds the attempt has one second left, so the answer is still accepted.
  EXPECT_EQ(gate.receive("pelkdrive://auth/callback?code=C0DE&state=S7ATE", kNow + 599s), answered(std::string("C0DE")));
  EXPECT_FALSE(gate.pending);
  // The same URL again finds nothing pending, because the first answer cleared the attempt.
  EXPECT_EQ(gate.receive("pelkdrive://auth/callback?code=C0DE&state=S7ATE", kNow + 599s), rejected(kNoneWaiting));
  // A URL that is not the callback never touches the gate.
  gate.begin(attempt, kNow);
  // The path differs only in case, which is enough to make this some other URL: it is ignored, not
  // rejected.
  EXPECT_EQ(gate.receive("pelkdrive://auth/CALLBACK?code=C0DE&state=S7ATE", kNow), BrowserAuth::Callback{BrowserAuth::Callback::Ignored{}});
  EXPECT_EQ(gate.receive("pelkdrive://versions?id=1", kNow), BrowserAuth::Callback{BrowserAuth::Callback::Ignored{}});
  EXPECT_TRUE(gate.pending);
}

TEST_F(Gate, WithNoAttemptOrPastItsDeadline) {
  BrowserAuth::CallbackGate empty;
  // A gate that was never begun gives the same reason as one already answered, since both just
  // have nothing pending.
  EXPECT_EQ(empty.receive("pelkdrive://auth/callback?code=C&state=S7ATE", kNow), rejected(kNoneWaiting));
  // One second past the deadline (the timer has not fired yet), and exactly at it.
  for (auto late : {601s, 600s}) {
    // Begun anew on each pass, because the late answer of the pass before has cleared the attempt.
    gate.begin(attempt, kNow);
    EXPECT_EQ(gate.receive("pelkdrive://auth/callback?code=C&state=S7ATE", kNow + late),
              rejected("the sign-in it answers had timed out"));
    EXPECT_FALSE(gate.pending);
  }
  // A new attempt replaces the earlier one.
  gate.begin(attempt, kNow);
  gate.begin({"v2", "c2", "OTHER"}, kNow);
  // The replaced attempt's state is now a foreign one. Its rejection leaves the gate as it was, so
  // the next line can still be answered.
  EXPECT_EQ(gate.receive("pelkdrive://auth/callback?code=C&state=S7ATE", kNow), rejected(kOtherState));
  EXPECT_EQ(gate.receive("pelkdrive://auth/callback?code=C&state=OTHER", kNow), answered(std::string("C")));
}

// The rows cover a state that is absent, has no value, is empty, differs in case, or comes second
// after a wrong one. An error without the right state is rejected too, so it cannot cancel the
// sign-in.
TEST_F(Gate, StatesThatAreNotThisAttempts) {
  const std::string urls[] = {
      "pelkdrive://auth/callback?code=C",
      "pelkdrive://auth/callback",
      "pelkdrive://auth/callback?state",
      "pelkdrive://auth/callback?state=",
      "pelkdrive://auth/callback?code=C&state=s7ate",
      "pelkdrive://auth/callback?code=C&state=OTHER&state=S7ATE",
      "pelkdrive://auth/callback?error=access_denied",
  };
  // The gate is not begun again between rows: one attempt has to outlast them all and still be
  // answered afterwards.
  for (const std::string& url : urls) {
    EXPECT_EQ(gate.receive(url, kNow), rejected(kOtherState)) << url;
    EXPECT_TRUE(gate.pending) << url;
  }
  // Only the first state is compared.
  EXPECT_EQ(gate.receive("pelkdrive://auth/callback?code=C&state=S7ATE&state=OTHER", kNow), answered(std::string("C")));
}

// Each row has the right state, so the gate passes it on as an Answer, and what varies is the
// result inside. The description is preferred as the reason, with the bare error code used when
// there is none.
TEST_F(Gate, AnswersThatCarryAnError) {
  struct Case {
    std::string url;
    Result<std::string, SIE> code;
  } cases[] = {
      {"pelkdrive://auth/callback?error=access_denied&state=S7ATE", Err(bare(SIE::Bare::cancelled))},
      {"pelkdrive://auth/callback?error=server_error&error_description=went%20wrong&state=S7ATE",
       Err(SIE{SIE::Refused{"went wrong"}})},
      {"pelkdrive://auth/callback?error=server_error&state=S7ATE", Err(SIE{SIE::Refused{"server_error"}})},
      {"pelkdrive://auth/callback?code=&state=S7ATE", Err(bare(SIE::Bare::callbackMismatch))},
      {"pelkdrive://auth/callback?code&state=S7ATE", Err(bare(SIE::Bare::callbackMismatch))},
      {"pelkdrive://auth/callback?state=S7ATE", Err(bare(SIE::Bare::callbackMismatch))},
      // The gate lower-cases the scheme; the parser does not.
      {"PELKDRIVE://auth/callback?code=C&state=S7ATE", Err(bare(SIE::Bare::callbackMismatch))},
      {"pelkdrive://auth/callback?code=a%2Bb+c&state=S7ATE", std::string("a+b+c")},
  };
  for (const Case& c : cases) {
    // Needed for each row, because an answer that holds an error ends the attempt just as a code
    // does.
    gate.begin(attempt, kNow);
    EXPECT_EQ(gate.receive(c.url, kNow), answered(c.code)) << c.url;
    EXPECT_FALSE(gate.pending) << c.url;
  }
}

TEST(BrowserAuth, ParseCallbackOnItsOwn) {
  EXPECT_EQ(errorOf(parseCallback("pelkdrive://auth/callback?code=C&state=S", "T")), "callbackMismatch");
  EXPECT_EQ(errorOf(parseCallback("pelkdrive://auth/callback", "S")), "callbackMismatch");
  EXPECT_EQ(errorOf(parseCallback("pelkdrive://auth/call back?code=C&state=S", "S")), "callbackMismatch");
  // The parser looks at neither host nor path, so "anything" is accepted; receive has checked both
  // through isSignInCallback before it gets there.
  EXPECT_EQ(*parseCallback("pelkdrive://anything?state=S&code=C", "S"), "C");
  // The first "a" has no value, and the search stops there without going on to "2".
  EXPECT_EQ(queryValue("a", {{"a", std::nullopt}, {"a", "2"}}), std::nullopt);
  EXPECT_EQ(queryValue("b", {{"a", "1"}, {"b", "2"}, {"b", "3"}}), "2");
}

// Only a 201 can yield an identity, and only web_session may be missing from it. Other statuses
// map to errors, with the reason taken from the "error" field, or from the trimmed body when it is
// plain text.
TEST(BrowserAuth, ReadsTheCodeExchange) {
  const std::string complete =
      R"({"token":"sign-in-T0KEN","identity_id":"id_1","email":"ana@example.test","web_session":"ws_1"})";
  struct Case {
    int status;
    std::string body;
    Result<BrowserAuth::Identity, SIE> read;
  } cases[] = {
      {201, complete, BrowserAuth::Identity{"sign-in-T0KEN", "id_1", "ana@example.test", "ws_1"}},
      {201, R"({"token":"t","identity_id":"id_1","email":"e"})", BrowserAuth::Identity{"t", "id_1", "e", std::nullopt}},
      {201, R"({"token":"t","identity_id":"id_1"})", Err(malformed("who signed in"))},
      {201, R"({"identity_id":"id_1","email":"e"})", Err(malformed("who signed in"))},
      {201, "[]", Err(malformed("who signed in"))},
      {403, R"({"reason":"not_invited","email":"bo@example.test"})",
       Err(SIE{SIE::NotInvited{std::string("bo@example.test")}})},
      {403, R"({"reason":"not_invited"})", Err(SIE{SIE::NotInvited{std::nullopt}})},
      {403, R"({"reason":"unverified"})", Err(bare(SIE::Bare::emailNotVerified))},
      {403, "", Err(bare(SIE::Bare::emailNotVerified))},
      {503, R"({"error":"provider down"})", Err(SIE{SIE::Unavailable{"provider down"}})},
      {400, R"({"error":"invalid_grant"})", Err(SIE{SIE::Refused{"invalid_grant"}})},
      {500, "  upstream broke \n", Err(SIE{SIE::Refused{"upstream broke"}})},
      // A complete answer with the wrong status is refused, and its token is never quoted.
      {200, complete, Err(SIE{SIE::Refused{"no reason given"}})},
      {503, complete, Err(SIE{SIE::Unavailable{"no reason given"}})},
  };
  for (const Case& c : cases) {
    auto read = BrowserAuth::readIdentity(c.status, c.body);
    // This has to stop the test on a mismatch, since the branches below read a value or an error
    // that would not be there.
    ASSERT_EQ(read.ok(), c.read.ok()) << c.status << " " << c.body;
    if (read.ok()) {
      EXPECT_EQ(*read, *c.read);
    } else {
      EXPECT_EQ(read.error(), c.read.error()) << read.error().description();
      // The token in the complete body contains "T0KEN", so this would catch it being quoted in
      // the message a person sees.
      EXPECT_EQ(read.error().message().find("T0KEN"), std::string::npos);
    }
  }
  EXPECT_EQ(BrowserAuth::codeExchangeCall("C0DE", "VER"),
            (ControlPlane::Call{"POST", "/v1/auth/exchange", {{"code", "C0DE"}, {"code_verifier", "VER"}}}));
}

// An empty email gives the same address as none at all. In the second row "&", "=", "#" and the
// space must be encoded, or the email would be cut short or split into more items.
TEST(BrowserAuth, RequestAccessForm) {
  struct Case {
    std::string gateway;
    std::optional<std::string> email;
    std::string url;
  } cases[] = {
      {"https://gw.example.test", std::string("ana+drive@example.test"),
       "https://gw.example.test/request-access?email=ana%2Bdrive@example.test"},
      {"https://gw.example.test/", std::string("a&b=c#d e"),
       "https://gw.example.test/request-access?email=a%26b%3Dc%23d%20e"},
      {"https://gw.example.test/base", std::nullopt, "https://gw.example.test/base/request-access"},
      {"https://gw.example.test", std::string(""), "https://gw.example.test/request-access"},
  };
  for (const Case& c : cases) EXPECT_EQ(requestAccessURL(c.gateway, c.email), c.url);
}

// Parsing and then writing must return each text unchanged, including addresses with no host, no
// scheme, or a "?" without "=".
TEST(UrlParts, TakesApartAndPutsBack) {
  const std::string texts[] = {"https://u:p@h.example.test:8443/a/b?x=1&y#f", "pelkdrive://auth/callback",
                               "mailto:ana@example.test", "/relative?q"};
  for (const std::string& t : texts) {
    auto parts = UrlParts::parse(t);
    ASSERT_TRUE(parts) << t;
    EXPECT_EQ(parts->text(), t);
  }
  auto p = UrlParts::parse("https://u:p@h.example.test:8443/a/b?x=1&y&=z#f");
  EXPECT_EQ(p->host(), "h.example.test");
  // A name without "=" has no value, which differs from an empty one, and "=z" has an empty name.
  EXPECT_EQ(p->queryItems(), (std::vector<QueryItem>{{"x", "1"}, {"y", std::nullopt}, {"", "z"}}));
  // Refused are a raw space, a control character, a scheme starting with a digit, braces, and
  // bytes outside ASCII.
  for (const char* bad : {"https://h/a b", "https://h/\x01", "1http://h", "https://h/{x}", "https://h/\xc3\xa9"}) {
    EXPECT_FALSE(UrlParts::parse(bad)) << bad;
  }
  // Only complete escapes are decoded, with hex digits in either case; "%zz" and the cut-off "%4"
  // stay as they are.
  EXPECT_EQ(percentDecoded("%41%2b%zz%4"), "A+%zz%4");
}

}  // namespace
}  // namespace pelk::app::account
