// Signatures are checked against botocore's signer, run at test time over the same inputs with its
// clock frozen at the same instant.
#include "daemon/remote/sigv4/sigv4.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "testing/temp_dir.h"

namespace pelk::sigv4 {
namespace {

// One row feeds both signers, so a field added here has to reach both the JSON line in oracle and
// the authorization_with_query call, or the two sign different requests.
struct Case {
  const char* name;
  std::string method;
  std::string host;
  std::string path;   // unencoded
  std::string query;  // canonical, already encoded
  std::optional<std::string> range;
  std::string body;
  std::optional<std::string> token;
  int64_t unix_seconds;
};

// The script answers each input line with one output line in input order, and that order is the
// sole link between an answer and its case. It replaces botocore's clock with the case's own
// second, because the signature covers the date. Region and service are passed as "auto" and "s3",
// as the signer under test fixes them.
constexpr const char* kOracle = R"PY(
import datetime, json, sys
from unittest import mock
import botocore.auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials

for line in sys.stdin:
    c = json.loads(line)
    when = datetime.datetime.fromtimestamp(c["unix"], datetime.timezone.utc).replace(tzinfo=None)
    headers = {"x-amz-content-sha256": c["payload_hash"]}
    if c.get("range") is not None:
        headers["range"] = c["range"]
    url = "http://" + c["host"] + c["path"] + (("?" + c["query"]) if c["query"] else "")
    req = AWSRequest(method=c["method"], url=url, headers=headers, data=c["body"].encode())
    creds = Credentials(c["access"], c["secret"], c.get("token"))
    with mock.patch("botocore.auth.get_current_datetime", return_value=when):
        botocore.auth.S3SigV4Auth(creds, "s3", "auto").add_auth(req)
    print(req.headers["Authorization"])
)PY";

std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Signs the whole table with one Python run: the input goes in through a file on stdin, the
// answers come back through another. A run that fails is reported with its command, and the lines
// it did write are still returned, so the caller has to check the count.
std::vector<std::string> oracle(const std::vector<Case>& cases, const std::string& access, const std::string& secret) {
  testing::TempDir dir("sigv4");
  const std::string script = dir.write("oracle.py", kOracle);
  std::string input;
  for (const Case& c : cases) {
    // The path is sent encoded and the payload hash is computed here, so both signers work from
    // the same texts; the encoders and the hash have their own tests below.
    input += "{\"method\":" + json_string(c.method) + ",\"host\":" + json_string(c.host) +
             ",\"path\":" + json_string(encode_path(c.path)) + ",\"query\":" + json_string(c.query) +
             ",\"body\":" + json_string(c.body) + ",\"payload_hash\":" + json_string(sha256_hex(c.body)) +
             ",\"access\":" + json_string(access) + ",\"secret\":" + json_string(secret) +
             ",\"unix\":" + std::to_string(c.unix_seconds);
    // An absent range or token leaves its key out; the script's c.get then yields None and adds no
    // header or session token.
    if (c.range) input += ",\"range\":" + json_string(*c.range);
    if (c.token) input += ",\"token\":" + json_string(*c.token);
    input += "}\n";
  }
  const std::string in_path = dir.write("cases.jsonl", input);
  const std::string out_path = dir.join("answers.txt");
  const std::string cmd = "python3 " + script + " < " + in_path + " > " + out_path;
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream f(out_path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(f, line);) lines.push_back(line);
  return lines;
}

TEST(Signing, MatchesBotocoreForTabledRequests) {
  const std::string access = "AKIDEXAMPLE7Q2";
  const std::string secret = "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY";
  const std::string token = "FQoGZXIvYXdzEJr//////////wEaDOtoken+with/slashes==";
  const int64_t t0 = 1'718'000'000;   // 2024-06-10T06:13:20Z
  const int64_t leap = 1'709'168'523;  // 2024-02-29T01:02:03Z
  // Queries are written in canonical form: names in sorted order, such as continuation-token,
  // list-type, prefix, with values encoded, and "uploads=" keeping its equals sign before an empty
  // value.
  const std::vector<Case> cases = {
      {"plain get", "GET", "127.0.0.1:9000", "/bucket/payloads/abc", "", std::nullopt, "", std::nullopt, t0},
      {"key with space and e-acute", "GET", "127.0.0.1:9000", "/bucket/a dir/caf\xC3\xA9 menu.txt", "", std::nullopt, "",
       std::nullopt, t0},
      {"key with CJK and symbols", "PUT", "acct.store.example", "/b/\xE6\x97\xA5\xE6\x9C\xAC/x+y=z&(1).bin", "",
       std::nullopt, "payload bytes", std::nullopt, t0},
      {"ranged get", "GET", "127.0.0.1:9000", "/bucket/payloads/abc", "", "bytes=0-4194303", "", std::nullopt, t0},
      {"ranged get with token", "GET", "127.0.0.1:9000", "/bucket/payloads/abc", "", "bytes=100-199", "", token, t0},
      {"put with token", "PUT", "acct.store.example", "/bucket/snapshots/0a/HEAD", "", std::nullopt, "{\"v\":1}",
       token, t0},
      {"listing with slash in prefix", "GET", "127.0.0.1:9000", "/bucket", "list-type=2&prefix=" + encode_query("snapshots/0a/"),
       std::nullopt, "", std::nullopt, t0},
      {"listing page with token", "GET", "127.0.0.1:9000", "/bucket",
       "continuation-token=" + encode_query("1/ab+cd==") + "&list-type=2&prefix=" + encode_query("a b/"), std::nullopt,
       "", token, t0},
      {"create multipart", "POST", "127.0.0.1:9000", "/bucket/big/object", "uploads=", std::nullopt, "", std::nullopt,
       t0},
      {"upload part", "PUT", "127.0.0.1:9000", "/bucket/big/object", "partNumber=2&uploadId=" + encode_query("id/with+chars"),
       std::nullopt, std::string(1000, 'x'), std::nullopt, t0},
      {"delete", "DELETE", "127.0.0.1:9000", "/bucket/payloads/gone", "", std::nullopt, "", token, t0},
      {"leap day with small hour", "GET", "127.0.0.1:9000", "/bucket/k", "", "bytes=0-0", "", std::nullopt, leap},
      {"head at the epoch", "HEAD", "127.0.0.1:9000", "/bucket/k", "", std::nullopt, "", std::nullopt, 0},
  };
  const auto expected = oracle(cases, access, secret);
  // expected is indexed by case number below, so a short answer list must stop the test here.
  ASSERT_EQ(expected.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    Creds creds = Creds::permanent(access, secret);
    creds.session_token = c.token;
    const auto stamp = timestamp(c.unix_seconds);
    ASSERT_TRUE(stamp.has_value());
    const std::string got = authorization_with_query(creds, c.method, encode_path(c.path), c.query, c.host,
                                                     sha256_hex(c.body), *stamp,
                                                     c.range ? std::optional<std::string_view>(*c.range) : std::nullopt);
    EXPECT_EQ(got, expected[i]) << c.name;
  }
}

TEST(Signing, SignedHeadersFollowRangeAndToken) {
  Creds creds = Creds::permanent("AK", "SK");
  const std::string h = sha256_hex(std::string_view());
  auto plain = authorization_with_query(creds, "GET", "/b/k", "", "h", h, "20240101T000000Z", std::nullopt);
  // The comma closes the list, so the match fails if another header followed x-amz-date.
  EXPECT_NE(plain.find("SignedHeaders=host;x-amz-content-sha256;x-amz-date,"), std::string::npos) << plain;
  // rfind from position 0 can match at the start alone, which makes this a prefix check; the
  // scope's date is the first eight characters of the stamp.
  EXPECT_EQ(plain.rfind("AWS4-HMAC-SHA256 Credential=AK/20240101/auto/s3/aws4_request, ", 0), 0u) << plain;
  creds.session_token = "T";
  auto ranged = authorization_with_query(creds, "GET", "/b/k", "", "h", h, "20240101T000000Z", "bytes=0-0");
  EXPECT_NE(ranged.find("SignedHeaders=host;range;x-amz-content-sha256;x-amz-date;x-amz-security-token,"),
            std::string::npos)
      << ranged;
}

TEST(Encoding, PathAndQueryRules) {
  struct Row {
    std::string in, path, query;
  };
  // Each input goes through both encoders, and the expected texts differ just where the input has
  // "/". Encoding is by byte, so the two-byte e-acute gives two escapes, %C3%A9.
  const std::vector<Row> rows = {
      {"a dir/caf\xC3\xA9", "a%20dir/caf%C3%A9", "a%20dir%2Fcaf%C3%A9"},
      {"a/b", "a/b", "a%2Fb"},
      {"AZaz09-._~", "AZaz09-._~", "AZaz09-._~"},
      {"+=&?#%", "%2B%3D%26%3F%23%25", "%2B%3D%26%3F%23%25"},
      {"", "", ""},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(encode_path(r.in), r.path) << r.in;
    EXPECT_EQ(encode_query(r.in), r.query) << r.in;
  }
}

TEST(Timestamp, CivilDatesAndTheEpoch) {
  struct Row {
    int64_t unix;
    std::optional<std::string> stamp;
  };
  // Neighbouring seconds test the turn of a day: 1'709'251'199 is the last second of 29 February
  // 2024, and one more gives 1 March.
  const std::vector<Row> rows = {
      {0, "19700101T000000Z"},
      {951'782'400, "20000229T000000Z"},          // leap day of a year divisible by 400
      {1'709'168'523, "20240229T010203Z"},
      {1'709'251'199, "20240229T235959Z"},
      {1'709'251'200, "20240301T000000Z"},
      {4'107'542'400, "21000301T000000Z"},        // 2100 is not a leap year: 28 Feb is followed by 1 Mar
      {4'107'542'399, "21000228T235959Z"},
      {-1, std::nullopt},
  };
  for (const Row& r : rows) EXPECT_EQ(timestamp(r.unix), r.stamp) << r.unix;
  // Half a second before the epoch has to count as before it: cutting the fraction off toward zero
  // would give second 0 and a 1970 stamp.
  EXPECT_EQ(timestamp(std::chrono::system_clock::time_point(std::chrono::milliseconds(-500))), std::nullopt);
}

TEST(Hashing, EmptyBodyAndHex) {
  EXPECT_EQ(sha256_hex(std::string_view()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // 0x00 and 0x0f show that a byte below 16 keeps its leading zero.
  const uint8_t bytes[] = {0x00, 0x0f, 0xa0, 0xff};
  EXPECT_EQ(hex(bytes), "000fa0ff");
}

}  // namespace
}  // namespace pelk::sigv4
