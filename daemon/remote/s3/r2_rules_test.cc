// Construction from settings, error texts and classes, the listing's text readers and redaction.
#include <gtest/gtest.h>

#include <map>

#include "daemon/remote/s3/r2.h"
#include "daemon/remote/s3/text.h"
#include "platform/clock.h"

namespace pelk::s3 {
namespace {

using Settings = std::map<std::string, std::string>;

// Presents a map as the lookup function from_settings expects. A name absent from the map comes
// back as nullopt, which is how a test leaves a setting unset.
Result<R2, R2Error> from(const Settings& s) {
  return R2::from_settings([&](std::string_view name) -> std::optional<std::string> {
    auto it = s.find(std::string(name));
    if (it == s.end()) return std::nullopt;
    return it->second;
  });
}

// A minimal set that builds a loopback client. Taking out any one of the four makes from_settings
// refuse, as the rows of the next test show.
const Settings kComplete = {{"PELKOS_R2_ENDPOINT", "localhost:9000"},
                            {"PELKOS_R2_BUCKET", "b"},
                            {"PELKOS_R2_ACCESS_KEY_ID", "AK"},
                            {"PELKOS_R2_SECRET_ACCESS_KEY", "SK"}};

// Works on its own copy, so kComplete stays unchanged for the other rows. Passing nullopt erases
// the key, which is not the same as setting it to an empty text.
Settings with(Settings s, const std::string& k, std::optional<std::string> v) {
  if (v) {
    s[k] = *v;
  } else {
    s.erase(k);
  }
  return s;
}

TEST(Configuration, RefusalsNameTheSettingAndValue) {
  struct Row {
    const char* name;
    Settings settings;
    std::string text;
  };
  // An account id without a host suffix: enough to leave the loopback path, too little to form an
  // endpoint.
  Settings cloud = with(kComplete, "PELKOS_R2_ENDPOINT", std::nullopt);
  cloud["PELKOS_R2_ACCOUNT_ID"] = "acct";
  // Each row departs from kComplete in the setting its message names or in what replaces the
  // endpoint. A refused endpoint is quoted back with quotes and backslashes escaped, so a"b\c is
  // shown as "a\"b\\c". A secret that is not UTF-8 is reported as unset, which keeps its bytes out
  // of the message.
  const std::vector<Row> rows = {
      {"scheme in front", with(kComplete, "PELKOS_R2_ENDPOINT", "http://localhost:9000"),
       "r2 config: PELKOS_R2_ENDPOINT is a test fixture and must be a loopback address, not \"http://localhost:9000\""},
      {"private address", with(kComplete, "PELKOS_R2_ENDPOINT", "10.0.0.5:9000"),
       "r2 config: PELKOS_R2_ENDPOINT is a test fixture and must be a loopback address, not \"10.0.0.5:9000\""},
      {"quotes escaped", with(kComplete, "PELKOS_R2_ENDPOINT", "a\"b\\c"),
       "r2 config: PELKOS_R2_ENDPOINT is a test fixture and must be a loopback address, not \"a\\\"b\\\\c\""},
      {"neither endpoint nor account", with(kComplete, "PELKOS_R2_ENDPOINT", std::nullopt),
       "r2 config: PELKOS_R2_ACCOUNT_ID is unset"},
      {"account without a host suffix", cloud,
       "r2 config: PELKOS_R2_HOST_SUFFIX is unset, so no endpoint can be formed from PELKOS_R2_ACCOUNT_ID; set it to "
       "the object store's host domain"},
      {"no bucket", with(kComplete, "PELKOS_R2_BUCKET", std::nullopt), "r2 config: PELKOS_R2_BUCKET is unset"},
      {"no access key", with(kComplete, "PELKOS_R2_ACCESS_KEY_ID", std::nullopt),
       "r2 config: PELKOS_R2_ACCESS_KEY_ID is unset"},
      {"no secret", with(kComplete, "PELKOS_R2_SECRET_ACCESS_KEY", std::nullopt),
       "r2 config: PELKOS_R2_SECRET_ACCESS_KEY is unset"},
      {"secret not UTF-8 counts as unset", with(kComplete, "PELKOS_R2_SECRET_ACCESS_KEY", "\xff\xfe"),
       "r2 config: PELKOS_R2_SECRET_ACCESS_KEY is unset"},
  };
  for (const Row& r : rows) {
    auto got = from(r.settings);
    ASSERT_FALSE(got.ok()) << r.name;
    EXPECT_EQ(got.error().kind, R2Error::Kind::Config) << r.name;
    EXPECT_EQ(got.error().text(), r.text) << r.name;
  }
}

TEST(Configuration, BuildsClientsFromSettings) {
  auto local = from(kComplete);
  ASSERT_TRUE(local.ok()) << local.error().text();
  EXPECT_EQ(local->endpoint(), "localhost:9000");
  EXPECT_EQ(local->prefix(), "payloads");
  EXPECT_FALSE(local->creds().session_token.has_value());
  EXPECT_FALSE(local->is_permanent_cloud_key());  // loopback is never a cloud key

  // Without the endpoint setting, the host is the account id followed by the suffix. The suffix
  // brings its own leading dot, so acct and .store.example give acct.store.example.
  Settings cloud = with(kComplete, "PELKOS_R2_ENDPOINT", std::nullopt);
  cloud["PELKOS_R2_ACCOUNT_ID"] = "acct";
  cloud["PELKOS_R2_HOST_SUFFIX"] = ".store.example";
  cloud["PELKOS_R2_SESSION_TOKEN"] = "   ";
  auto spaces = from(cloud);
  ASSERT_TRUE(spaces.ok()) << spaces.error().text();
  EXPECT_EQ(spaces->endpoint(), "acct.store.example");
  // A token of blanks counts as no token, and a cloud client without a token is holding a
  // permanent key.
  EXPECT_FALSE(spaces->creds().session_token.has_value());
  EXPECT_TRUE(spaces->is_permanent_cloud_key());

  cloud["PELKOS_R2_SESSION_TOKEN"] = " tok ";
  auto leased = from(cloud);
  ASSERT_TRUE(leased.ok());
  EXPECT_EQ(leased->creds().session_token, " tok ");  // kept untrimmed
  EXPECT_FALSE(leased->is_permanent_cloud_key());
}

// Slashes are cut from both ends and kept inside: /a/b/ becomes a/b, and // leaves nothing.
TEST(Configuration, PrefixTrimming) {
  R2 base("127.0.0.1:1", "b", "AK", "SK");
  EXPECT_EQ(R2::with_prefix(base, "/a/b/").prefix(), "a/b");
  EXPECT_EQ(R2::with_prefix(base, "//").prefix(), "");
  EXPECT_EQ(R2::with_prefix(base, "w/x").prefix(), "w/x");
}

TEST(Errors, TextsAndClasses) {
  struct Row {
    R2Error e;
    std::string text;
    bool transient;
    snapshot::StoreError::Kind store;
  };
  using K = snapshot::StoreError::Kind;
  // The third column says whether a retry may help: transport failures, 301, 408, 429 and 599 are
  // transient, while the other statuses listed and the errors raised by the client itself are not.
  // The last column is the class the snapshot code sees: 404 is Missing, 412 is Conflict, and 416,
  // a short read, a bad range or a malformed answer is Content. The remaining rows are Failed,
  // whether transient or not.
  const std::vector<Row> rows = {
      {R2Error::config("x"), "r2 config: x", false, K::Failed},
      {R2Error::http("reset"), "r2 http: reset", true, K::Failed},
      {R2Error::status_error("get", "k", 404, "nope"), "r2 get k: HTTP 404: nope", false, K::Missing},
      {R2Error::status_error("put", "k", 412, ""), "r2 put k: HTTP 412: ", false, K::Conflict},
      {R2Error::status_error("get", "k", 416, ""), "r2 get k: HTTP 416: ", false, K::Content},
      {R2Error::status_error("get", "k", 301, ""), "r2 get k: HTTP 301: ", true, K::Failed},
      {R2Error::status_error("get", "k", 408, ""), "r2 get k: HTTP 408: ", true, K::Failed},
      {R2Error::status_error("get", "k", 429, ""), "r2 get k: HTTP 429: ", true, K::Failed},
      {R2Error::status_error("get", "k", 599, ""), "r2 get k: HTTP 599: ", true, K::Failed},
      {R2Error::status_error("get", "k", 400, ""), "r2 get k: HTTP 400: ", false, K::Failed},
      {R2Error::status_error("get", "k", 403, ""), "r2 get k: HTTP 403: ", false, K::Failed},
      {R2Error::short_read("k", 10, 3), "r2 get k: wanted 10 bytes, got 3", false, K::Content},
      {R2Error::bad_range("k", 0, 0), "r2 get k: range 0+0 is not a byte range", false, K::Content},
      {R2Error::protocol("list *: not a ListBucketResult"), "r2 list *: not a ListBucketResult", false, K::Content},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.e.text(), r.text);
    EXPECT_EQ(r.e.is_transient(), r.transient) << r.text;
    const auto s = store_error(r.e);
    EXPECT_EQ(s.kind, r.store) << r.text;
    // The message carries the client's text over unchanged; text() on the store error then puts
    // words for the kind in front, as the 404 after the loop shows.
    EXPECT_EQ(s.message, r.text);
  }
  EXPECT_EQ(store_error(R2Error::status_error("get", "k", 404, "")).text(), "no object at r2 get k: HTTP 404: ");
}

TEST(Errors, CredentialRefusals) {
  const std::string sig = "<Error><Code>SignatureDoesNotMatch</Code></Error>";
  struct Row {
    uint16_t status;
    std::string body;
    bool refused;
  };
  // A refusal needs both a 400 or 403 status and a known code inside a Code element. The same body
  // under 404 or 500 does not count, nor does the bare word without its element. AccessDenied does
  // not count either: it speaks of permission, not of a bad key or token.
  const std::vector<Row> rows = {
      {403, sig, true},
      {400, "<Code>ExpiredToken</Code>", true},
      {403, "<Code>InvalidAccessKeyId</Code>", true},
      {403, "<Code>InvalidToken</Code>", true},
      {404, sig, false},
      {500, sig, false},
      {403, "<Code>AccessDenied</Code>", false},
      {403, "SignatureDoesNotMatch", false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(R2Error::status_error("get", "k", r.status, r.body).credential_refused(), r.refused)
        << r.status << " " << r.body;
  }
  // A transport error has no status from the store, so even matching text in it is no refusal.
  EXPECT_FALSE(R2Error::http(sig).credential_refused());
}

TEST(Listing, ElementAndUnescape) {
  // The first matching element wins; a later one of the same name is ignored.
  EXPECT_EQ(element("<a><K>x</K><K>y</K></a>", "K"), "x");
  EXPECT_EQ(element("</K>x<K>y</K>", "K"), "y");  // the closing tag counts only after the opening one
  EXPECT_EQ(element("<K>x", "K"), std::nullopt);
  EXPECT_EQ(element("x</K>", "K"), std::nullopt);
  // Six spellings are decoded, &amp; &lt; &gt; &quot; &apos; and &#39;, in one pass from left to
  // right, and the output is not read again. For &amp;lt; the first five characters become & and
  // lt; is copied as it stands, giving &lt; and not a bare <. An ampersand that starts no known
  // entity is copied, and reading goes on right after it, so &&lt; gives &<. The row with a NUL
  // passes explicit lengths, 8 in and 4 out, because a plain literal would end at the NUL.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"a&amp;b", "a&b"},
      {"&amp;lt;", "&lt;"},
      {"&lt;&gt;&quot;&apos;&#39;", "<>\"''"},
      {"&#x41;&nbsp;", "&#x41;&nbsp;"},
      {"", ""},
      {"plain key/with spaces", "plain key/with spaces"},
      {"&", "&"},
      {"a&", "a&"},
      {"&amp", "&amp"},  // no semicolon: no entity
      {"a&lt", "a&lt"},
      {"&;", "&;"},
      {"&&lt;", "&<"},
      {"&&amp;;", "&&;"},
      {"&amp;&amp;", "&&"},
      {"&amp;amp;", "&amp;"},  // decoded once, never again
      {"&amp;quot;&amp;#39;&amp;gt;", "&quot;&#39;&gt;"},
      {"&l&lt;t;", "&l<t;"},
      {"&quot&quot;", "&quot\""},
      {"&LT;&Amp;&#039;&#x27;", "&LT;&Amp;&#039;&#x27;"},  // other spellings stay as they are
      {"&lt;&lt;&gt;&gt;", "<<>>"},
      {"caf\xC3\xA9 &amp; th\xC3\xA9", "caf\xC3\xA9 & th\xC3\xA9"},
      {std::string("a\0&amp;b", 8), std::string("a\0&b", 4)},
  };
  for (const auto& [in, out] : rows) EXPECT_EQ(unescape(in), out) << in;
}

// A page may be 16 MiB of escaped keys; decoding it must stay one pass over the text (decoding by
// moving the rest of the text for every entity took hours here).
TEST(Listing, APageFullOfEntitiesDecodesWhole) {
  // The repeated unit is 8 characters and decodes to 4, so 16,777,216 bytes hold 2,097,152 units
  // and shrink to 8,388,608 bytes.
  constexpr size_t kPage = 16u << 20;
  std::string escaped;
  escaped.reserve(kPage);
  while (escaped.size() + 8 <= kPage) escaped += "&amp;lt;";
  const std::string decoded = unescape(escaped);
  ASSERT_EQ(decoded.size(), escaped.size() / 8 * 4);
  // Asserting stops at the first wrong unit instead of printing up to two million failures.
  for (size_t i = 0; i < decoded.size(); i += 4) ASSERT_EQ(decoded.compare(i, 4, "&lt;"), 0) << i;
}

TEST(Text, Utf8Validity) {
  // The refused rows are a lead byte with nothing after it, an overlong form, a surrogate, a code
  // point above U+10FFFF, a byte that UTF-8 does not use and a stray continuation byte. The
  // literal "a\x80" "b" is split because b is a hex digit and would otherwise join the escape.
  const std::vector<std::pair<std::string, bool>> rows = {
      {"plain", true},          {"caf\xC3\xA9", true},     {"\xF0\x9F\x98\x80", true},
      {"\xC3", false},          {"\xC0\xAF", false},        {"\xED\xA0\x80", false},  // overlong "/", a surrogate
      {"\xF4\x90\x80\x80", false}, {"\xFF", false},       {"a\x80" "b", false},
  };
  for (const auto& [text, ok] : rows) EXPECT_EQ(valid_utf8(text), ok) << text;
}

TEST(Redaction, RemovesWhatWasSignedAndTheSecrets) {
  // The secret and the token contain / and +, and the token also =, so their percent-encoded forms
  // differ from the raw ones and both have to be removed.
  R2 client("127.0.0.1:1", "b", "AKID", "s3cr3t/KEY+value");
  client.set_session_token("TOKEN/abc+def==");
  const std::string body =
      "<Error><Code>SignatureDoesNotMatch</Code><AWSAccessKeyId>AKID</AWSAccessKeyId>"
      "<StringToSign>AWS4-HMAC-SHA256\n20240101T000000Z</StringToSign>"
      "<CanonicalRequest>GET\n/b/k\n\nhost:x\nx-amz-security-token:TOKEN/abc+def==\n</CanonicalRequest>"
      "<CanonicalRequestBytes>47 45 54</CanonicalRequestBytes>"
      "<Message>token TOKEN/abc+def== or TOKEN%2Fabc%2Bdef%3D%3D, secret s3cr3t/KEY+value</Message></Error>";
  const std::string out = client.redact(body);
  // TOKEN covers the raw and the encoded spelling at once. The other entries stand for the secret,
  // the signed header's name, the signed time and the byte dump of the canonical request.
  for (std::string_view gone : {"TOKEN", "s3cr3t", "x-amz-security-token", "20240101T000000Z", "47 45 54"}) {
    EXPECT_EQ(out.find(gone), std::string::npos) << gone << " in " << out;
  }
  // The Code element has to survive redaction, since credential_refused looks for it in the
  // redacted body.
  EXPECT_NE(out.find("<Code>SignatureDoesNotMatch</Code>"), std::string::npos);
  EXPECT_TRUE(R2Error::status_error("get", "k", 403, out).credential_refused());
}

TEST(Liveness, SilenceRestartsWhenHeardAndIsCarried) {
  R2 a("127.0.0.1:1", "b", "AK", "SK");
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // A client that has heard nothing yet counts its silence from construction.
  EXPECT_GE(a.silent_for(), std::chrono::milliseconds(30));
  R2 b("127.0.0.1:1", "b", "AK", "SK");
  // The second client was made a moment ago, so it can reach 30 ms here just by taking over the
  // first one's time.
  b.carry_heard_from(a);
  EXPECT_GE(b.silent_for(), std::chrono::milliseconds(30));  // a swap does not reset the silence
  // Heard again, its silence counts from then: at most the time since, however slowly this runs.
  const int64_t before = platform::monotonic_nanos();
  a.heard();
  // The clock was read before heard() and is read again after this call, so the measured span
  // encloses the silence and a slow machine cannot break the bound.
  const auto silent = a.silent_for();
  EXPECT_LE(silent, std::chrono::nanoseconds(platform::monotonic_nanos() - before));
}

}  // namespace
}  // namespace pelk::s3
