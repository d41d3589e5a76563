// The client against a real S3-compatible store (moto_server on loopback).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "daemon/remote/s3/r2.h"
#include "testing/log_capture.h"
#include "testing/moto.h"

namespace pelk::s3 {
namespace {

// Fills n bytes from a xorshift generator, so the same size and seed give the same body on each
// run. Zero is a state xorshift cannot leave, and it would yield nothing but zero bytes; the added
// 1 keeps seed 0 from starting there.
Bytes pattern(size_t n, uint32_t seed) {
  Bytes b(n);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b[i] = static_cast<uint8_t>(x);
  }
  return b;
}

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// One server and one bucket serve the whole suite, while each test gets its own client. Objects
// outlive the test that wrote them, so tests keep apart by key prefix: obj/, cas/, big/, many/ and
// odd/. A new test that lists or creates conditionally needs a prefix of its own.
class AgainstMoto : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string why;
    // The static raw pointer takes ownership here; TearDownTestSuite deletes it.
    server_ = testing::MotoServer::start(&why).release();
    ASSERT_NE(server_, nullptr) << why;
    ASSERT_TRUE(server_->create_bucket("drive", &why)) << why;
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    // Ends the test before port() is called through a null pointer when the server did not start.
    ASSERT_NE(server_, nullptr);
    client_ = std::make_unique<R2>("127.0.0.1:" + std::to_string(server_->port()), "drive", "AKIDTEST", "SECRETTEST");
  }
  R2& client() { return *client_; }

  static testing::MotoServer* server_;
  std::unique_ptr<R2> client_;
};

testing::MotoServer* AgainstMoto::server_ = nullptr;

TEST_F(AgainstMoto, WholeAndRangedReadsOfOneObject) {
  const Bytes body = pattern(100'000, 1);
  // The key holds a slash, a space and a two-byte character, so the calls below also exercise path
  // encoding.
  ASSERT_TRUE(client().put_with("obj/a b/\xC3\xA9.bin", body, send_limit_for(body.size()), std::nullopt, nullptr).ok());

  auto whole = client().get("obj/a b/\xC3\xA9.bin", body.size());
  ASSERT_TRUE(whole.ok()) << whole.error().text();
  EXPECT_EQ(whole->bytes, body);
  EXPECT_TRUE(whole->etag.starts_with("\"")) << whole->etag;

  // The limit is one byte too small. This wording comes from the check on the declared length in
  // the head; the check on the received body words its error differently.
  auto small_limit = client().get("obj/a b/\xC3\xA9.bin", body.size() - 1);
  ASSERT_FALSE(small_limit.ok());
  EXPECT_EQ(small_limit.error().text(), "r2 get obj/a b/\xC3\xA9.bin: 100000 bytes, more than the 99999 expected");

  auto first = client().get_range("obj/a b/\xC3\xA9.bin", 0, 1);
  ASSERT_TRUE(first.ok()) << first.error().text();
  EXPECT_EQ(first->bytes, Bytes(body.begin(), body.begin() + 1));

  // Goes out as bytes=4096-12287: the last argument is a length, while the header's end is
  // inclusive.
  auto middle = client().get_range_once("obj/a b/\xC3\xA9.bin", 4096, 8192);
  ASSERT_TRUE(middle.ok()) << middle.error().text();
  EXPECT_EQ(middle->bytes, Bytes(body.begin() + 4096, body.begin() + 4096 + 8192));
  EXPECT_EQ(middle->timed.bytes, 8192u);
  EXPECT_TRUE(middle->timed.ttfb.has_value());
  EXPECT_TRUE(middle->timed.resolve_time.has_value());

  // Near the end the store answers fewer bytes: no error here, a Content mismatch for the store.
  auto tail = client().get_range("obj/a b/\xC3\xA9.bin", 99'990, 100);
  // Bytes 99,990 to 100,089 are asked for and the object ends at 99,999, which leaves 10.
  ASSERT_TRUE(tail.ok()) << tail.error().text();
  EXPECT_EQ(tail->bytes.size(), 10u);

  auto len = client().head_len("obj/a b/\xC3\xA9.bin");
  ASSERT_TRUE(len.ok()) << len.error().text();
  EXPECT_EQ(*len, std::optional<uint64_t>(100'000));
  // Absence is a value here, an empty optional inside a successful result, whereas get reports the
  // same key as an error.
  auto missing_len = client().head_len("obj/none");
  ASSERT_TRUE(missing_len.ok()) << missing_len.error().text();
  EXPECT_EQ(*missing_len, std::nullopt);

  testing::StderrCapture log;
  auto missing = client().get("obj/none", 10);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().status, 404);
  EXPECT_EQ(store_error(missing.error()).kind, snapshot::StoreError::Kind::Missing);
  EXPECT_EQ(log.count("retrying"), 0u);  // a 404 is an answer, returned at once

  ASSERT_TRUE(client().delete_object("obj/a b/\xC3\xA9.bin").ok());
  // Deleting a key that is already gone succeeds, so a delete can be repeated.
  auto again = client().delete_object("obj/a b/\xC3\xA9.bin");
  EXPECT_TRUE(again.ok()) << again.error().text();
  EXPECT_EQ(*client().head_len("obj/a b/\xC3\xA9.bin"), std::nullopt);
}

TEST_F(AgainstMoto, ConditionalWritesLoseWithConflictAndNoRetry) {
  // With * the write goes through just when the key does not exist yet, so this one creates it and
  // the same condition below fails with 412.
  ASSERT_TRUE(client().put_with("cas/HEAD", bytes_of("v1"), Millis(60'000), Condition{"if-none-match", "*"}, nullptr).ok());
  auto got = client().get("cas/HEAD", 100);
  ASSERT_TRUE(got.ok());

  testing::StderrCapture log;
  auto exists = client().put_with("cas/HEAD", bytes_of("v2"), Millis(60'000), Condition{"if-none-match", "*"}, nullptr);
  ASSERT_FALSE(exists.ok());
  EXPECT_EQ(exists.error().status, 412) << exists.error().text();
  EXPECT_EQ(store_error(exists.error()).kind, snapshot::StoreError::Kind::Conflict);

  auto stale = client().put_with("cas/HEAD", bytes_of("v2"), Millis(60'000), Condition{"if-match", "\"0123\""}, nullptr);
  ASSERT_FALSE(stale.ok());
  EXPECT_EQ(store_error(stale.error()).kind, snapshot::StoreError::Kind::Conflict) << stale.error().text();
  EXPECT_EQ(log.count("retrying"), 0u);

  // The tag read after the first write still matches, which also shows that the two refused writes
  // left the object alone.
  auto fresh = client().put_with("cas/HEAD", bytes_of("v2"), Millis(60'000), Condition{"if-match", got->etag}, nullptr);
  EXPECT_TRUE(fresh.ok()) << fresh.error().text();
  EXPECT_EQ(client().get("cas/HEAD", 100)->bytes, bytes_of("v2"));
}

TEST_F(AgainstMoto, LargeBodiesGoInPartsAboveSixtyFourMebibytes) {
  struct Row {
    const char* key;
    size_t size;
    const char* etag_end;  // a multipart object's entity tag counts its parts
  };
  // 67,108,864 bytes is exactly 64 MiB and still goes up in one request; a single byte more
  // switches to three parts, which the tag shows as a -3 suffix.
  const std::vector<Row> rows = {
      {"big/exact", 67'108'864, nullptr},
      {"big/over", 67'108'865, "-3\""},
  };
  for (const Row& r : rows) {
    const Bytes body = pattern(r.size, static_cast<uint32_t>(r.size));
    auto put = put_object(r.key, body, plain_runner(client()));
    ASSERT_TRUE(put.ok()) << put.error().text();
    auto back = client().get(r.key, r.size);
    ASSERT_TRUE(back.ok()) << back.error().text();
    EXPECT_TRUE(back->bytes == body) << r.key;
    if (r.etag_end) {
      EXPECT_TRUE(back->etag.ends_with(r.etag_end)) << back->etag;
    } else {
      // A tag without a dash means that the body was not split.
      EXPECT_EQ(back->etag.find('-'), std::string::npos) << back->etag;
    }
    ASSERT_TRUE(client().delete_object(r.key).ok());
  }
}

TEST_F(AgainstMoto, ListingWalksEveryPageInOrder) {
  std::vector<std::string> keys;
  // S3 returns at most 1000 keys a page, so 2500 keys need at least three pages. Zero padding
  // makes the byte order of the names equal their numeric order, which the comparison by index
  // relies on.
  for (int i = 0; i < 2500; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "many/%05d", i);
    keys.push_back(name);
  }
  std::atomic<size_t> next{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < 16; ++t) {
    writers.emplace_back([&] {
      // Each thread claims an index with the atomic increment, so no key is written twice, and
      // stops at the first index past the end.
      for (size_t i; (i = next++) < keys.size();) {
        // The body is the key itself, so the listed size must equal the key's length. Failures are
        // counted and asserted after the join, since an assertion in here would leave just this
        // thread's function.
        if (!client().put_with(keys[i], bytes_of(keys[i]), Millis(60'000), std::nullopt, nullptr).ok()) ++failures;
      }
    });
  }
  for (auto& w : writers) w.join();
  ASSERT_EQ(failures.load(), 0);

  auto listed = client().list("many/");
  ASSERT_TRUE(listed.ok()) << listed.error().text();
  ASSERT_EQ(listed->size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    ASSERT_EQ((*listed)[i].key, keys[i]);
    ASSERT_EQ((*listed)[i].size, keys[i].size());
  }

  // Entities in keys come back decoded once; a "/" in the prefix is sent as %2F and still matches.
  for (const char* k : {"odd/a&b", "odd/&lt;", "odd/sp ace/\xC3\xA9"}) {
    ASSERT_TRUE(client().put_with(k, bytes_of("x"), Millis(60'000), std::nullopt, nullptr).ok());
  }
  auto odd = client().list("odd/");
  ASSERT_TRUE(odd.ok()) << odd.error().text();
  std::vector<std::string> names;
  for (const auto& e : *odd) names.push_back(e.key);
  // Byte order, not the order of writing: & sorts before a, and a before s.
  EXPECT_EQ(names, (std::vector<std::string>{"odd/&lt;", "odd/a&b", "odd/sp ace/\xC3\xA9"}));
  auto none = client().list("nothing-here/");
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
}

TEST_F(AgainstMoto, ProbesTellMissingObjectFromMissingBucket) {
  // No test stores the probed key, yet the probe succeeds: a missing object in an existing bucket
  // still proves that the store is reachable.
  auto signed_ok = client().probe_signed(Millis(2000));
  EXPECT_TRUE(signed_ok.ok()) << signed_ok.error().text();
  EXPECT_TRUE(client().probe(Millis(2000)).ok());

  R2 lost("127.0.0.1:" + std::to_string(server_->port()), "no-such-bucket", "AK", "SK");
  auto misconfigured = lost.probe_signed(Millis(2000));
  ASSERT_FALSE(misconfigured.ok());
  // The store's 404 is turned into a configuration error, so a wrong bucket name is not mistaken
  // for a missing object.
  EXPECT_EQ(misconfigured.error().kind, R2Error::Kind::Config);
  EXPECT_TRUE(misconfigured.error().text().starts_with(
      "r2 config: bucket no-such-bucket does not exist, so this drive is misconfigured: r2 probe "
      "payloads/.pelk-reach-probe: HTTP 404: "))
      << misconfigured.error().text();
  EXPECT_TRUE(lost.probe(Millis(2000)).ok());  // the endpoint answers, whatever the bucket
}

TEST_F(AgainstMoto, PayloadKeysFollowContentAndPrefix) {
  const Bytes body = bytes_of("sealed blocks");
  auto a = client().put_payload(body, nullptr);
  ASSERT_TRUE(a.ok()) << a.error().text();
  auto b = client().put_payload(body, nullptr);
  ASSERT_TRUE(b.ok());
  // The key is derived from the content, so storing the same bytes twice lands on one key: the
  // prefix, a slash and 64 characters.
  EXPECT_EQ(a->first, b->first);
  EXPECT_TRUE(a->first.starts_with("payloads/"));
  EXPECT_EQ(a->first.size(), std::string("payloads/").size() + 64);
  EXPECT_EQ(a->second.bytes, body.size());
  EXPECT_FALSE(a->second.ttfb.has_value());

  UnpacedPacer pacer;
  // Both outer slashes are trimmed, so the key starts with w/drive1/ and has no empty segment.
  R2 other = R2::with_prefix(client(), "/w/drive1/");
  auto c = other.put_payload(body, &pacer);
  ASSERT_TRUE(c.ok()) << c.error().text();
  EXPECT_EQ(c->first, "w/drive1/" + a->first.substr(std::string("payloads/").size()));
  // get takes the full key and adds no prefix, so the first client can read what the second one
  // stored.
  EXPECT_EQ(client().get(c->first, 100)->bytes, body);
}

}  // namespace
}  // namespace pelk::s3
