// The client against a store of our own that misbehaves on purpose: slow heads, error statuses,
// wrong answers, broken listings and multipart answers, and replies that echo secrets.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <future>
#include <optional>
#include <thread>

#include "daemon/remote/s3/r2.h"
#include "daemon/remote/s3/retry_pause.h"
#include "platform/clock.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "testing/moto.h"
#include "testing/loopback_listener.h"
#include "testing/refusing_port.h"
#include "testing/still_clock.h"
#include "testing/thread_refusal.h"
#include "tools/fault-store/fault_store.h"

namespace pelk::s3 {
namespace {

using faultstore::FaultStore;
using faultstore::Reply;
using faultstore::Request;

constexpr std::string_view kSecret = "SECRETkey/with+chars";
constexpr std::string_view kToken = "SESSIONtoken/abc+def==";

// Members are destroyed in reverse order, so the client goes before the store it talks to.
struct Served {
  std::unique_ptr<FaultStore> store;
  std::unique_ptr<R2> client;
};

// The handlers capture test locals by reference, so a test declares those locals before its
// Served; they then outlive the store that calls the handler.
Served serve(FaultStore::Handler handler, bool with_token = false) {
  std::string why;
  Served s;
  s.store = FaultStore::start(std::move(handler), &why);
  EXPECT_NE(s.store, nullptr) << why;
  s.client = std::make_unique<R2>(s.store->endpoint(), "bkt", "AKIDFAULT", std::string(kSecret));
  if (with_token) s.client->set_session_token(std::string(kToken));
  return s;
}

Reply xml(int status, std::string body) {
  Reply r;
  r.status = status;
  r.headers = {{"Content-Type", "application/xml"}};
  r.body = std::move(body);
  return r;
}

TEST(Retries, TransientStatusesAreTriedThreeTimesWithGrowingPauses) {
  std::atomic<int> n{0};
  auto s = serve([&](const Request&) {
    // Requests 0 and 1 get a 503 and request 2 gets the object, so the third and last attempt is
    // the one that succeeds.
    if (n++ < 2) return xml(503, "<Error><Code>SlowDown</Code></Error>");
    Reply r;
    r.body = "hello";
    r.headers = {{"ETag", "\"e1\""}};
    return r;
  });
  testing::StderrCapture log;
  // The pauses are recorded instead of slept.
  std::vector<std::chrono::seconds> pauses;
  set_retry_pause([&](std::chrono::seconds p) { pauses.push_back(p); });
  auto got = s.client->get("k", 100);
  // The hook refers to the local pauses vector, so it is cleared before the first ASSERT, which
  // could otherwise return early and leave it pointing at a dead object.
  set_retry_pause({});
  ASSERT_TRUE(got.ok()) << got.error().text();
  EXPECT_EQ(std::string(got->bytes.begin(), got->bytes.end()), "hello");
  EXPECT_EQ(got->etag, "\"e1\"");
  // Three attempts have two gaps between them: 2 s after the first failure and 4 s after the
  // second.
  EXPECT_EQ(pauses, (std::vector<std::chrono::seconds>{std::chrono::seconds(2), std::chrono::seconds(4)}));
  const auto lines = log.lines();
  // Each failed attempt that is followed by another logs one line; the success adds none.
  ASSERT_EQ(lines.size(), 2u) << log.text();
  EXPECT_EQ(lines[0],
            "pelkos-r2: get k failed on attempt 1/3, retrying: r2 get k: HTTP 503: <Error><Code>SlowDown</Code></Error>");
  EXPECT_TRUE(lines[1].starts_with("pelkos-r2: get k failed on attempt 2/3, retrying: ")) << lines[1];
}

TEST(Retries, FinalAnswersReturnAtOnce) {
  struct Row {
    const char* name;
    Reply reply;
    R2Error::Kind kind;
    std::string text;
  };
  Reply html;
  // The leading space, the odd capitals and the charset parameter are there on purpose: the page
  // has to be recognised as HTML all the same.
  html.headers = {{"Content-Type", " Text/HTML; charset=utf-8"}};
  html.body = "<html>sign in to the network</html>";
  // The unreadable body is built with an explicit length of 3 because its last byte is a NUL,
  // which would end a plain C string. The 9000-byte body is over the 8192-byte excerpt limit, so a
  // note replaces it and no part of it is quoted.
  const std::vector<Row> rows = {
      {"not found", xml(404, "<Error><Code>NoSuchKey</Code></Error>"), R2Error::Kind::Status,
       "r2 get k: HTTP 404: <Error><Code>NoSuchKey</Code></Error>"},
      {"forbidden", xml(403, "<Error><Code>AccessDenied</Code></Error>"), R2Error::Kind::Status,
       "r2 get k: HTTP 403: <Error><Code>AccessDenied</Code></Error>"},
      {"body not text", xml(400, std::string("\xff\xfe\x00", 3)), R2Error::Kind::Status,
       "r2 get k: HTTP 400: <body unreadable: not UTF-8 text>"},
      {"body too long", xml(400, std::string(9000, 'e')), R2Error::Kind::Status,
       "r2 get k: HTTP 400: <body unreadable: longer than 8192 bytes>"},
  };
  for (const Row& r : rows) {
    std::atomic<int> n{0};
    auto s = serve([&](const Request&) {
      ++n;
      return r.reply;
    });
    testing::StderrCapture log;
    auto got = s.client->get("k", 100);
    ASSERT_FALSE(got.ok()) << r.name;
    EXPECT_EQ(got.error().kind, r.kind) << r.name;
    EXPECT_EQ(got.error().text(), r.text) << r.name;
    // One request and no "retrying" line together show that the answer was taken as final.
    EXPECT_EQ(n.load(), 1) << r.name;
    EXPECT_EQ(log.count("retrying"), 0u) << r.name;
  }
  // An HTML page is not the store's answer, even with the status the request expects.
  auto s = serve([&](const Request&) { return html; });
  // The page comes back as kind Http, not Status, although a status did arrive. is_transient()
  // therefore counts it as worth another try, unlike the rows above.
  auto page = s.client->get_range_once("k", 0, 10);
  ASSERT_FALSE(page.ok());
  EXPECT_EQ(page.error().text(),
            "r2 http: get k: HTTP 200 came back as an HTML page, not from the backend (captive portal or proxy?)");
}

TEST(RangedReads, WrongAnswersAndBounds) {
  std::atomic<int> n{0};
  // One handler plays all three answers. The test sets mode before it sends a request, so the
  // handler finds it settled.
  std::string mode;
  auto s = serve([&](const Request& req) {
    ++n;
    Reply r;
    r.status = 206;
    r.body = "0123456789";
    // The ten bytes are the right ones here; the 200 in place of 206 is the single thing wrong.
    if (mode == "whole object") {
      r.status = 200;
    } else if (mode == "short body") {
      // The head promises 100 bytes, which is what the client asks for, but ten follow. The length
      // check on the head passes and the failure comes from the body being cut off.
      r.claimed_length = 100;
    } else if (mode == "range echo") {
      // The Range header is sent back as the body, so the test can read from the result what the
      // client asked for.
      r.body = req.header("range");
    }
    return r;
  });
  mode = "whole object";
  auto whole = s.client->get_range("k", 0, 10);
  ASSERT_FALSE(whole.ok());
  EXPECT_EQ(whole.error().kind, R2Error::Kind::Status);
  EXPECT_EQ(whole.error().status, 200);
  EXPECT_EQ(n.load(), 1);  // not transient: a store that ignores ranges will not start honouring them

  mode = "short body";
  n = 0;
  auto cut = s.client->get_range_once("k", 0, 100);
  ASSERT_FALSE(cut.ok());
  // A cut connection is a transport failure, so the kind is Http and not Short.
  EXPECT_EQ(cut.error().kind, R2Error::Kind::Http) << cut.error().text();

  mode = "range echo";
  struct Row {
    uint64_t offset;
    uint32_t length;
    std::optional<std::string> range;  // none: refused before sending
  };
  // The last byte asked for is offset + length - 1, so 100 and 50 give 149. UINT64_MAX with length
  // 1 ends on UINT64_MAX itself and is still valid; with length 2 the end would wrap round to 0,
  // and length 0 has no last byte at all.
  const std::vector<Row> rows = {
      {0, 1, "bytes=0-0"},
      {100, 50, "bytes=100-149"},
      {UINT64_MAX, 1, "bytes=18446744073709551615-18446744073709551615"},
      {0, 0, std::nullopt},
      {UINT64_MAX, 2, std::nullopt},
  };
  for (const Row& r : rows) {
    n = 0;
    auto got = s.client->get_range_once("k", r.offset, r.length);
    if (!r.range) {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error().kind, R2Error::Kind::BadRange);
      EXPECT_EQ(got.error().text(), "r2 get k: range " + std::to_string(r.offset) + "+" + std::to_string(r.length) +
                                        " is not a byte range");
      // A range that cannot be written down is refused before any request leaves.
      EXPECT_EQ(n.load(), 0);
    } else {
      // The echo is longer than a one-byte range: the body limit catches it after one byte too many.
      if (r.range->size() <= r.length) {
        // This is the 100+50 row: "bytes=100-149" is 13 bytes long and is accepted for a 50-byte
        // request, so a complete body shorter than the range is not an error of this call.
        ASSERT_TRUE(got.ok()) << got.error().text();
        EXPECT_EQ(std::string(got->bytes.begin(), got->bytes.end()), *r.range);
      } else {
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error().text(), "r2 get k: body larger than the " + std::to_string(r.length) + " bytes expected");
      }
    }
  }
  const auto logged = s.store->requests();
  ASSERT_FALSE(logged.empty());
  // The two rows after the UINT64_MAX one are refused unsent, so that row's request is the last in
  // the store's log.
  EXPECT_EQ(logged.back().header("range"), "bytes=18446744073709551615-18446744073709551615");
}

TEST(RangedReads, WithheldHeadFailsAtTheBlockBound) {
  // The store withholds the second answer until the test lets it go; the client's limits are
  // measured on a clock the test moves.
  std::atomic<int> n{0};
  std::atomic<bool> withheld{false};
  std::promise<void> let_go;
  std::shared_future<void> released = let_go.get_future().share();
  testing::StillClock clock;
  std::string why;
  Served s;
  s.store = FaultStore::start(
      [&](const Request&) {
        Reply r;
        r.status = 206;
        r.body = "x";
        // The first request is answered at once to leave a pooled connection behind; later ones
        // are held back.
        if (n++ > 0) {
          // Raised before the wait, so the test knows the request has arrived in full. The wait
          // has its own limit of 120 s, so a test that stops early does not hold the store's
          // handler for good.
          withheld = true;
          (void)released.wait_for(std::chrono::seconds(120));
        }
        return r;
      },
      &why);
  ASSERT_NE(s.store, nullptr) << why;
  // Built by hand and not through serve(), because this client has to read its time from the
  // test's clock.
  s.client = std::make_unique<R2>(s.store->endpoint(), "bkt", "AKIDFAULT", std::string(kSecret), clock.reader());
  // The first read leaves a pooled connection; the slow one reuses it, and the bound still holds.
  auto fast = s.client->get_range_once("k", 0, 1);
  ASSERT_TRUE(fast.ok()) << fast.error().text();
  EXPECT_TRUE(fast->timed.connect_time.has_value());
  // The reading thread writes this and the test looks at it after the join; until then the atomic
  // flag, set after the result, tells whether the read is over.
  std::optional<Result<Ranged, R2Error>> got;
  std::atomic<bool> returned{false};
  std::thread reading([&] {
    got = s.client->get_range_once("k", 0, 1);
    returned = true;
  });
  auto done = [&] { return returned.load(); };
  // The store holds the whole request, so the client has taken the instant its wait for the head
  // began (it does so before sending).
  bool judged = testing::eventually([&] { return withheld.load() || done(); }) && !done();
  if (judged) {
    // One nanosecond short of the 4000 ms limit. The single nanosecond added further down brings
    // the clock to exactly 4,000,000,000, so the read has to give up at the limit and not some
    // time after it.
    clock.now += 3'999'999'999;
    // Just short of the bound the client keeps waiting: three further looks without an outcome
    // are more than a client that gave up would take.
    const uint64_t from = clock.reads.load();
    judged = clock.seen_from(from, 3, done) && !done();
  }
  // EXPECT and not ASSERT: returning here would destroy a thread that is still joinable, which
  // ends the whole program.
  EXPECT_TRUE(judged) << "the read gave up before the block bound";
  clock.now += 1;
  const bool gave_up = testing::eventually(done);
  // The store is let go and the thread joined before any ASSERT can leave the test, whether or not
  // the client gave up in time.
  let_go.set_value();
  reading.join();
  ASSERT_TRUE(gave_up) << "the read waited on past the block bound";
  ASSERT_TRUE(got.has_value());
  ASSERT_FALSE(got->ok());
  EXPECT_EQ(got->error().kind, R2Error::Kind::Http);
  EXPECT_EQ(got->error().text(), "r2 http: timed out waiting for the response head (limit 4000 ms)");
  // A single connection proves that the slow read went over the pooled one, so the limit holds on
  // a reused connection too.
  EXPECT_EQ(s.store->connections(), 1u);
}

TEST(RangedReads, StalledBodyIsATransportFailure) {
  auto s = serve([&](const Request&) {
    Reply r;
    r.status = 206;
    r.body = "abc";
    // Three bytes arrive where four are promised and asked for.
    r.claimed_length = 4;
    return r;
  });
  auto got = s.client->get_range_once("k", 0, 4);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().kind, R2Error::Kind::Http);
  // Missing bytes from a broken transfer become Failed. Content is kept for answers that are wrong
  // in themselves, such as kind Short.
  EXPECT_EQ(store_error(got.error()).kind, snapshot::StoreError::Kind::Failed);
}

TEST(SizeProbes, LengthsFromTheHead) {
  struct Row {
    const char* name;
    int status;
    std::optional<std::string> length;  // none: no content-length at all
    std::optional<uint64_t> size;
    std::string error;
  };
  // A 404 is a successful probe that finds no size, even though its Content-Length says 0. A 200
  // without a length is an error, because the object exists but its size stays unknown.
  const std::vector<Row> rows = {
      {"plain", 200, "12345", 12345, ""},
      {"plus sign", 200, "+7", 7, ""},
      {"missing object", 404, "0", std::nullopt, ""},
      {"no length", 200, std::nullopt, std::nullopt, "r2 head k: no content-length"},
  };
  for (const Row& r : rows) {
    auto s = serve([&](const Request&) {
      Reply reply;
      reply.status = r.status;
      // Turns off the header the store would add itself, so what goes out is exactly the row's
      // text, such as "+7", or no length at all.
      reply.no_content_length = true;
      if (r.length) reply.headers = {{"Content-Length", *r.length}};
      return reply;
    });
    auto got = s.client->head_len("k");
    if (r.error.empty()) {
      ASSERT_TRUE(got.ok()) << r.name << ": " << got.error().text();
      EXPECT_EQ(*got, r.size) << r.name;
    } else {
      ASSERT_FALSE(got.ok()) << r.name;
      EXPECT_EQ(got.error().text(), r.error) << r.name;
    }
    // One request for each row: a missing length is not asked for again.
    EXPECT_EQ(s.store->requests().size(), 1u) << r.name;
  }
}

// The XML declaration and the white space after the closing tag are part of each page built here,
// so the rows that succeed also show that the reader accepts both.
std::string page(const std::string& contents, const std::string& truncated, const std::string& token = "") {
  std::string p = "<?xml version=\"1.0\"?>\n<ListBucketResult><Name>bkt</Name><IsTruncated>" + truncated + "</IsTruncated>";
  if (!token.empty()) p += "<NextContinuationToken>" + token + "</NextContinuationToken>";
  return p + contents + "</ListBucketResult>\n  ";
}

std::string entry(const std::string& key, const std::string& size) {
  return "<Contents><Key>" + key + "</Key><Size>" + size + "</Size></Contents>";
}

TEST(Listing, PagesThatDoNotReadFailTheListing) {
  struct Row {
    const char* name;
    std::vector<std::string> pages;
    std::string error;  // empty: success
    size_t requests;
    size_t entries;
  };
  const std::string bad = "r2 list p/*: not a ListBucketResult";
  // One bad page fails the whole listing, even when earlier pages read well: the row with the
  // missing size gets a good first page and still returns no entries. 18446744073709551616 is one
  // more than a uint64_t can hold. The token "ignored" stands on a page marked as the last and is
  // not followed, hence two requests. A page that hands back the token it was fetched with would
  // make the client loop for ever, so the listing stops there.
  const std::vector<Row> rows = {
      {"empty page", {page("", "false")}, "", 1, 0},
      {"two pages", {page(entry("p/a", "1"), "true", "t1"), page(entry("p/b", "+2"), "false", "ignored")}, "", 2, 2},
      {"capital True", {page(entry("p/a", "1"), "True", "t1")}, bad, 1, 0},
      {"no IsTruncated", {"<ListBucketResult></ListBucketResult>"}, bad, 1, 0},
      {"not closed", {"<ListBucketResult><IsTruncated>false</IsTruncated>"}, bad, 1, 0},
      {"size missing on the last page", {page(entry("p/a", "1"), "true", "t1"), page("<Contents><Key>p/b</Key></Contents>", "false")},
       bad, 2, 0},
      {"negative size", {page(entry("p/a", "-1"), "false")}, bad, 1, 0},
      {"overflowing size", {page(entry("p/a", "18446744073709551616"), "false")}, bad, 1, 0},
      {"lone sign", {page(entry("p/a", "+"), "false")}, bad, 1, 0},
      {"no closing Contents", {page("<Contents><Key>p/a</Key><Size>1</Size>", "false")}, bad, 1, 0},
      {"truncated without token", {page(entry("p/a", "1"), "true")}, "r2 list p/*: truncated with no continuation token", 1, 0},
      {"repeated token", {page(entry("p/a", "1"), "true", "same"), page(entry("p/b", "1"), "true", "same")},
       "r2 list p/*: an empty or repeated continuation token", 2, 0},
  };
  for (const Row& r : rows) {
    std::atomic<size_t> n{0};
    auto s = serve([&](const Request&) {
      const size_t i = n++;
      // A request past the end of the row gets its last page again, so a client that asks too
      // often shows up in the request count and not as an index out of bounds.
      return xml(200, r.pages[std::min(i, r.pages.size() - 1)]);
    });
    auto got = s.client->list("p/");
    if (r.error.empty()) {
      ASSERT_TRUE(got.ok()) << r.name << ": " << got.error().text();
      EXPECT_EQ(got->size(), r.entries) << r.name;
    } else {
      ASSERT_FALSE(got.ok()) << r.name;
      EXPECT_EQ(got.error().text(), r.error) << r.name;
    }
    EXPECT_EQ(n.load(), r.requests) << r.name;
  }
}

TEST(Listing, TokensAndPrefixesAreEncodedInTheQuery) {
  std::atomic<int> n{0};
  auto s = serve([&](const Request&) {
    // Entities are decoded once: "&amp;lt;" in the key becomes "&lt;" and must not go on to become
    // "<". The token decodes to "tok/1+&" before it is sent back.
    if (n++ == 0) return xml(200, page(entry("a/b/&amp;lt;", "5"), "true", "tok/1+&amp;"));
    return xml(200, page("", "false"));
  });
  auto got = s.client->list("a/b/");
  ASSERT_TRUE(got.ok()) << got.error().text();
  ASSERT_EQ(got->size(), 1u);
  EXPECT_EQ((*got)[0].key, "a/b/&lt;");
  const auto reqs = s.store->requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].target, "/bkt?list-type=2&prefix=a%2Fb%2F");
  // The decoded token is percent-encoded, giving tok%2F1%2B%26; an unescaped & would have split
  // the query. The parameters stand in name order, as the canonical request of AWS Signature
  // Version 4 needs them.
  EXPECT_EQ(reqs[1].target, "/bkt?continuation-token=tok%2F1%2B%26&list-type=2&prefix=a%2Fb%2F");
}

// One row of the table below. Part 1 gets its ETag in each row; complete_body is sent with status
// 200, and abort_status answers the DELETE.
struct Multipart {
  std::string name;
  bool etag_on_part2 = true;
  std::string complete_body;
  int abort_status = 204;
};

TEST(MultipartUploads, FailuresAbortOnceAndAnswerTheCause) {
  const std::vector<Multipart> rows = {
      {"no etag on part 2", false, "", 204},
      {"error inside a 200 completion", true, "<Error><Code>InternalError</Code></Error>", 204},
      {"abort answered 404", false, "", 404},
      {"abort refused", false, "", 500},
  };
  // One byte over a full part makes two parts, of 33,554,432 bytes and of 1 byte.
  const std::vector<uint8_t> body(kPartSize + 1, 7);
  for (const Multipart& row : rows) {
    auto s = serve([&](const Request& req) {
      // Creation and completion are both POSTs, so the creation is picked out first by its
      // "?uploads=" ending; the later POST test can then take what is left.
      if (req.method == "POST" && req.target.ends_with("?uploads=")) {
        return xml(200, "<InitiateMultipartUploadResult><UploadId>id/1+x</UploadId></InitiateMultipartUploadResult>");
      }
      if (req.method == "PUT") {
        Reply r;
        // The "&" belongs to the match: without it "partNumber=10" would count as part 1 as well.
        if (row.etag_on_part2 || req.target.find("partNumber=1&") != std::string::npos) {
          r.headers = {{"ETag", "\"a&b<c>\""}};
        }
        return r;
      }
      // S3 can report a failed completion inside a 200 answer, so the client has to read the body
      // and not trust the status alone.
      if (req.method == "POST") return xml(200, row.complete_body);
      Reply r;
      r.status = row.abort_status;
      return r;
    });
    testing::StderrCapture log;
    auto got = put_multipart("big/obj", body, plain_runner(*s.client));
    ASSERT_FALSE(got.ok()) << row.name;
    const auto reqs = s.store->requests();
    size_t aborts = 0, parts = 0, completes = 0;
    for (const auto& r : reqs) {
      if (r.method == "DELETE") {
        ++aborts;
        // The upload id "id/1+x" must be encoded in the query, or the abort would name a different
        // upload.
        EXPECT_EQ(r.target, "/bkt/big/obj?uploadId=id%2F1%2Bx");
      }
      if (r.method == "PUT") {
        ++parts;
        // The log is read in order of arrival, so this also checks that the full part is sent
        // before the one-byte rest.
        EXPECT_EQ(r.header("content-length"), parts == 1 ? "33554432" : "1") << row.name;
      }
      if (r.method == "POST" && r.target.find("uploadId=") != std::string::npos) {
        ++completes;
        // The ETags go back as XML text: &, < and > are escaped while the quotes stay as they
        // came, since they are part of the tag's value.
        EXPECT_EQ(r.body,
                  "<CompleteMultipartUpload><Part><PartNumber>1</PartNumber><ETag>\"a&amp;b&lt;c&gt;\"</ETag></Part>"
                  "<Part><PartNumber>2</PartNumber><ETag>\"a&amp;b&lt;c&gt;\"</ETag></Part></CompleteMultipartUpload>");
      }
    }
    // Exactly one abort, even when it is answered 500, a status that is_transient() would
    // otherwise have tried again.
    EXPECT_EQ(aborts, 1u) << row.name;
    EXPECT_EQ(parts, 2u) << row.name;
    if (row.etag_on_part2) {
      EXPECT_EQ(completes, 1u);
      EXPECT_EQ(got.error().text(), "r2 complete multipart big/obj: <Error><Code>InternalError</Code></Error>");
    } else {
      // With an ETag missing there is no complete list of parts to send, so the completion is not
      // attempted.
      EXPECT_EQ(completes, 0u);
      EXPECT_EQ(got.error().text(), "r2 put part 2 of big/obj: no ETag") << row.name;
    }
    // The caller gets the error that ended the upload, not the abort's own. A refused abort is
    // logged instead, since parts may be left behind; a 404 means the upload is already gone and
    // logs nothing.
    const bool abort_failed = row.abort_status == 500;
    EXPECT_EQ(log.count("could not abort the failed multipart upload of big/obj: r2 abort multipart big/obj: HTTP 500"),
              abort_failed ? 1u : 0u)
        << log.text();
    EXPECT_EQ(log.lines().size(), abort_failed ? 1u : 0u) << log.text();
  }
}

TEST(MultipartUploads, CreateWithoutUploadIdAbortsNothing) {
  auto s = serve([&](const Request&) { return xml(200, "<InitiateMultipartUploadResult></InitiateMultipartUploadResult>"); });
  auto got = put_multipart("big/obj", std::vector<uint8_t>(10, 1), plain_runner(*s.client));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().text(), "r2 create multipart big/obj: no UploadId");
  // Without an id there is nothing to upload to and nothing to abort, so the creation stays the
  // one request.
  EXPECT_EQ(s.store->requests().size(), 1u);
}

// Passes bodies on to an UnpacedPacer and counts two things: the reads, and the readers not yet
// destroyed. Each reader keeps a plain pointer to its pacer and uses it in its destructor, so the
// pacer has to outlive the bodies it hands out.
class CountingPacer final : public Pacer {
 public:
  std::atomic<int> reads{0};
  std::atomic<int> live{0};
  std::unique_ptr<Paced> body(std::span<const uint8_t> bytes) override {
    ++live;
    return std::make_unique<Reader>(this, inner_.body(bytes));
  }

 private:
  struct Reader final : Paced {
    Reader(CountingPacer* p, std::unique_ptr<Paced> in) : pacer(p), inner(std::move(in)) {}
    ~Reader() override { --pacer->live; }
    size_t read(uint8_t* out, size_t cap) override {
      ++pacer->reads;
      return inner->read(out, cap);
    }
    CountingPacer* pacer;
    std::unique_ptr<Paced> inner;
  };
  UnpacedPacer inner_;
};

TEST(Writes, PacedBodiesAndHeaders) {
  auto s = serve(
      [&](const Request& req) {
        Reply r;
        if (req.method == "DELETE") r.status = 204;
        return r;
      },
      /*with_token=*/true);
  CountingPacer pacer;
  // At 65,536 bytes a read, 300,000 bytes take 4.6 reads, so at least five.
  const std::vector<uint8_t> body(300'000, 'p');
  auto put = s.client->put_with("w/k", body, Millis(60'000), Condition{"if-none-match", "*"}, &pacer);
  ASSERT_TRUE(put.ok()) << put.error().text();
  EXPECT_EQ(put->bytes, body.size());
  EXPECT_FALSE(put->ttfb.has_value());
  EXPECT_GE(pacer.reads.load(), 5);  // 65,536 bytes at most per read
  EXPECT_EQ(pacer.live.load(), 0);   // dropped once the body went
  const auto reqs = s.store->requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].header("content-length"), "300000");
  EXPECT_EQ(reqs[0].header("if-none-match"), "*");
  EXPECT_EQ(reqs[0].header("x-amz-security-token"), kToken);
  // The hash covers the whole body although the body leaves in pieces, so it has to be known
  // before the head is sent.
  EXPECT_EQ(reqs[0].header("x-amz-content-sha256"), sigv4::sha256_hex(body));
  EXPECT_EQ(reqs[0].header("host"), s.store->endpoint());
  EXPECT_EQ(reqs[0].header("expect"), "");

  // A second client without a session token, against the same store; its request is therefore the
  // second in the log.
  R2 plain(s.store->endpoint(), "bkt", "AK", "SK");
  ASSERT_TRUE(plain.delete_object("gone").ok());
  const auto after = s.store->requests();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[1].method, "DELETE");
  EXPECT_EQ(after[1].target, "/bkt/gone");
  // Walking the names shows that the header is absent altogether; comparing its value with ""
  // would not tell that from a header sent empty.
  for (const auto& [name, value] : after[1].headers) EXPECT_NE(name, "x-amz-security-token");
}

// A peer that stops reading stalls the client's sending; each send phase fails at its own limit.
TEST(SendLimits, AStalledRequestHeadFailsAtTheHeadLimit) {
  // The store reads nothing at all, so once the buffers on both ends are full the client's send
  // can make no progress.
  faultstore::Reading nothing{faultstore::Reading::Upto::Nothing, 4096};
  std::string why;
  auto store = FaultStore::start([](const Request&) { return Reply{}; }, nothing, &why);
  ASSERT_NE(store, nullptr) << why;
  // Small kernel buffers on both ends: a head of half a megabyte cannot all leave.
  HttpAgent agent(AgentSettings{.send_buffer = 4096});
  HttpRequest req;
  req.method = "PUT";
  req.url = "http://" + store->endpoint() + "/bkt/k";
  req.host = store->endpoint();
  // The padding makes the head 512 KiB long, far more than the small buffers take. The body is 16
  // bytes, so the stall can only come while the head is going out.
  req.headers = {{"x-pad", std::string(512 * 1024, 'p')}};
  const std::vector<uint8_t> body(16, 'b');
  req.body = body;
  req.limits.send_head = Millis(1000);
  const HttpExchange out = agent.send(req);
  ASSERT_TRUE(out.failure.has_value());
  EXPECT_EQ(*out.failure, "timed out sending the request head (limit 1000 ms)");
  // The head did not arrive whole, so the store has no request to log.
  EXPECT_TRUE(store->requests().empty());
}

TEST(SendLimits, AStalledRequestBodyFailsAtTheBodyLimitWithoutRetry) {
  // The store reads the head and then stops, so the request is logged while its body is stuck.
  faultstore::Reading head_only{faultstore::Reading::Upto::Head, 4096};
  std::string why;
  auto store = FaultStore::start([](const Request&) { return Reply{}; }, head_only, &why);
  ASSERT_NE(store, nullptr) << why;
  R2 client(store->endpoint(), "bkt", "AKIDFAULT", std::string(kSecret));
  // 16 MiB is chosen to be more than the connection's buffers absorb; a small body would vanish
  // into them and the send would succeed.
  const std::vector<uint8_t> body(16u << 20, 'b');
  auto put = client.put_with("stalled", body, Millis(1000), std::nullopt, nullptr);
  ASSERT_FALSE(put.ok());
  EXPECT_EQ(put.error().text(), "r2 http: timed out sending the request body (limit 1000 ms)");
  const auto reqs = store->requests();
  // A timeout is of kind Http and so transient, yet one request is logged: put_with leaves a
  // second attempt to its caller.
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].header("content-length"), std::to_string(body.size()));
}

TEST(Secrets, NeverInErrorsOrLogLines) {
  // The reply repeats the signed request with the token in it, and also puts the key in an
  // ordinary Message. Dropping the signing elements is therefore not enough; the key has to be
  // removed by its value.
  const std::string echo =
      "<Error><Code>SignatureDoesNotMatch</Code><StringToSign>AWS4-HMAC-SHA256\n20240101T000000Z\nscope</StringToSign>"
      "<CanonicalRequest>GET\n/bkt/k\n\nhost:h\nx-amz-security-token:" +
      std::string(kToken) + "\n</CanonicalRequest><Message>" + std::string(kSecret) + "</Message></Error>";
  std::atomic<int> n{0};
  auto s = serve(
      [&](const Request&) {
        // The first get uses up answers 0 and 1, because the 503 is tried again and the 403 is
        // final. The size probe takes the third answer and the last get the fourth.
        const int i = n++;
        if (i == 0) return xml(503, "<Error><Code>SlowDown</Code><Token>" + std::string(kToken) + "</Token></Error>");
        if (i == 1) return xml(403, echo);
        return xml(403, "<Error><Code>ExpiredToken</Code><Token-0>" + std::string(kToken) + "</Token-0></Error>");
      },
      /*with_token=*/true);
  testing::StderrCapture log;
  auto first = s.client->get("k", 10);
  ASSERT_FALSE(first.ok());
  // Removing secrets must leave the Code element whole, because credential_refused() looks for it
  // in the same excerpt.
  EXPECT_TRUE(first.error().credential_refused());
  auto second = s.client->head_len("k");
  auto third = s.client->get("k", 10);
  ASSERT_FALSE(third.ok());
  EXPECT_TRUE(third.error().credential_refused());
  const std::string everything = log.text() + first.error().text() + third.error().text() +
                                 store_error(first.error()).text() + (second.ok() ? "" : second.error().text());
  // The one line is the retry after the 503, whose body held the token, so the log is tested with
  // a real chance to leak it.
  EXPECT_EQ(log.lines().size(), 1u) << log.text();
  for (std::string_view secret : {kSecret, kToken}) {
    EXPECT_EQ(everything.find(secret), std::string::npos) << secret << " in " << everything;
  }
  // The string to sign must not be quoted either, though it contains neither of the two secrets.
  EXPECT_EQ(everything.find("AWS4-HMAC-SHA256\n"), std::string::npos) << everything;
}

TEST(Probes, UnsignedProbeCountsAnyAnswerButTrouble) {
  struct Row {
    int status;
    bool ok;
  };
  // Any answer shows that the store can be reached, even 401 or 404. The four rows that fail are
  // statuses is_transient() accepts, which may come from something in between or from a store in
  // trouble.
  const std::vector<Row> rows = {{200, true}, {403, true}, {404, true}, {401, true},
                                 {301, false}, {429, false}, {503, false}, {408, false}};
  for (const Row& r : rows) {
    auto s = serve([&](const Request&) {
      Reply reply;
      reply.status = r.status;
      return reply;
    });
    auto got = s.client->probe(Millis(2000));
    EXPECT_EQ(got.ok(), r.ok) << r.status;
    if (!got.ok()) {
      // The text ends in ": " because text() puts the excerpt last, and the answer to a HEAD has
      // no body to quote.
      EXPECT_EQ(got.error().text(), "r2 probe /: HTTP " + std::to_string(r.status) + ": ");
    }
    const auto reqs = s.store->requests();
    // A failed probe is not repeated either: the caller learns of the 503 after one request.
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "HEAD");
    EXPECT_EQ(reqs[0].target, "/");
    EXPECT_EQ(reqs[0].header("authorization"), "");
  }
  // Nothing is expected to listen on port 1 of the loopback, so the connect is refused. With no
  // status to judge, the failure is a transport one.
  R2 nobody("127.0.0.1:" + std::to_string(1), "bkt", "AK", "SK");
  auto refused = nobody.probe(Millis(2000));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, R2Error::Kind::Http);
}

TEST(Probes, SignedProbeReadsOneByteOfTheProbeObject) {
  auto s = serve([&](const Request&) { return xml(404, "<Error><Code>NoSuchKey</Code></Error>"); });
  // The same store reached through an empty prefix: the probe object then sits directly in the
  // bucket, while the plain client looks for it under payloads/.
  R2 scoped = R2::with_prefix(*s.client, "");
  // The 404 counts as success: the store took the signed request and looked for the object, which
  // is all the probe wants to know.
  ASSERT_TRUE(s.client->probe_signed(Millis(2000)).ok());
  ASSERT_TRUE(scoped.probe_signed(Millis(2000)).ok());
  const auto reqs = s.store->requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].target, "/bkt/payloads/.pelk-reach-probe");
  EXPECT_EQ(reqs[0].header("range"), "bytes=0-0");
  EXPECT_TRUE(reqs[0].header("authorization").starts_with("AWS4-HMAC-SHA256 Credential=AKIDFAULT/"));
  EXPECT_EQ(reqs[1].target, "/bkt/.pelk-reach-probe");
}

// A listener whose accept queue is full: further connects get no answer at all.
struct Unanswering {
  int listener = -1;
  std::vector<int> fillers;
  SocketAddress address;
  Unanswering() {
    const testing::LoopbackListener l = testing::listen_on_loopback(0);
    listener = l.fd;
    sockaddr_in a = l.address;
    std::memcpy(address.storage, &a, sizeof a);
    address.length = sizeof a;
    for (int i = 0; i < 4; ++i) {
      // Non-blocking, because a connect that gets no answer would otherwise hold up the
      // constructor. The sockets are kept open until the destructor so that they go on filling the
      // queue.
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
      fillers.push_back(fd);
    }
    // Gives the connects a moment to settle in the queue before a test relies on it being full.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ~Unanswering() {
    for (int fd : fillers) ::close(fd);
    ::close(listener);
  }
};

SocketAddress loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  SocketAddress s;
  std::memcpy(s.storage, &a, sizeof a);
  s.length = sizeof a;
  return s;
}

// Asks until the background resolution has answered: a generous bound that ends with the answer.
ConnectSample until_ready(const ConnectProber& prober) {
  // 6000 looks 10 ms apart come to about a minute. NotReady alone keeps the loop going; any other
  // outcome, a failed one included, is returned at once.
  for (int i = 0; i < 6000; ++i) {
    auto sample = prober();
    if (sample.kind != ConnectSample::Kind::NotReady) return sample;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ConnectSample{};
}

TEST(ConnectProbes, ResolvesInTheBackgroundOnce) {
  std::atomic<int> resolutions{0};
  auto s = serve([&](const Request&) { return Reply{}; });
  const int port = s.store->port();
  // The resolution ends only once every caller has had its answer, however slowly they start.
  std::promise<void> callers_done;
  std::shared_future<void> resolve_may_end = callers_done.get_future().share();
  ConnectProber prober("h", [&](const std::string&) -> IoResult<std::vector<SocketAddress>> {
    ++resolutions;
    resolve_may_end.wait();
    return std::vector<SocketAddress>{loopback(port)};
  });
  std::vector<std::thread> callers;
  std::atomic<int> not_ready{0};
  // Eight callers ask while the resolution is held open. Each must be told NotReady without
  // waiting for it, and none may start another.
  for (int i = 0; i < 8; ++i) {
    callers.emplace_back([&] {
      if (prober().kind == ConnectSample::Kind::NotReady) ++not_ready;
    });
  }
  for (auto& t : callers) t.join();
  // Released after the joins: any earlier and a late caller might find the addresses already there
  // and not count as not ready.
  callers_done.set_value();
  EXPECT_EQ(not_ready.load(), 8);
  auto sample = until_ready(prober);
  EXPECT_EQ(sample.kind, ConnectSample::Kind::Connected);
  // The address of the client's own end of the connection, which is the loopback here because the
  // store listens there.
  EXPECT_EQ(sample.local_ip, "127.0.0.1");
  EXPECT_EQ(resolutions.load(), 1);
}

TEST(ConnectProbes, ARefreshThatCannotStartIsStartedAgainFiveSecondsOn) {
  auto s = serve([&](const Request&) { return Reply{}; });
  const int port = s.store->port();
  std::atomic<int64_t> clock{0};
  std::atomic<int> resolutions{0};
  ConnectProber prober(
      "h",
      [&](const std::string&) -> IoResult<std::vector<SocketAddress>> {
        ++resolutions;
        return std::vector<SocketAddress>{loopback(port)};
      },
      [&] { return clock.load(); });
  testing::StderrCapture capture;
  {
    // Thread starts are refused inside this block alone, so the later attempt can go through.
    testing::RefusedThreadStarts refuse;
    EXPECT_EQ(prober().kind, ConnectSample::Kind::NotReady);
    EXPECT_EQ(refuse.refused(), 1u);
  }
  EXPECT_EQ(capture.count("pelkos-r2: connect probes of h keep the addresses they have and resolve again in 5 s: "
                          "could not start a thread: refused by the test"),
            1u);
  // The resolver did not run on the caller's thread in place of the one that could not start.
  EXPECT_EQ(resolutions.load(), 0);

  // The clock counts nanoseconds, so this is one short of 5 s. The next single step reaches
  // exactly 5 s, where the refresh is due.
  clock += 4'999'999'999;
  EXPECT_EQ(prober().kind, ConnectSample::Kind::NotReady);
  EXPECT_EQ(resolutions.load(), 0) << "refreshes stay 5 s apart even when one could not start";
  clock += 1;
  EXPECT_EQ(until_ready(prober).kind, ConnectSample::Kind::Connected);
  EXPECT_EQ(resolutions.load(), 1);
}

TEST(ConnectProbes, SkipsRefusingAddressesAndGivesUpWithinASecond) {
  auto s = serve([&](const Request&) { return Reply{}; });
  const testing::RefusingPort closed;
  ASSERT_GT(closed.port(), 0);
  // A clock that stands still: the refused connects and the one that lands are judged by what
  // the sockets say, never by a second running out on a busy machine.
  testing::StillClock steady;
  ConnectProber prober(
      "h",
      [&](const std::string&) -> IoResult<std::vector<SocketAddress>> {
        const SocketAddress refused = loopback(closed.port());
        // The refusing address comes first, so the probe has to move on to reach the store; the
        // one after it shows that a connect that landed is not spoiled by what follows in the
        // list.
        return std::vector<SocketAddress>{refused, loopback(s.store->port()), refused};
      },
      steady.quiet_reader());
  auto sample = until_ready(prober);
  ASSERT_EQ(sample.kind, ConnectSample::Kind::Connected);
  // The store counts a connection when its accept loop takes it, a moment after the connect.
  auto connections_reach = [&](size_t n) {
    for (int i = 0; i < 6000 && s.store->connections() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return s.store->connections();
  };
  EXPECT_EQ(connections_reach(1), 1u);
  EXPECT_EQ(prober().kind, ConnectSample::Kind::Connected);
  // The second probe makes a connection of its own. Reusing the first would measure nothing.
  EXPECT_EQ(connections_reach(2), 2u);

  // Two addresses that never answer share one second, measured on a clock the test moves.
  Unanswering silent;
  testing::StillClock clock;
  ConnectProber stuck(
      "h",
      [&](const std::string&) -> IoResult<std::vector<SocketAddress>> {
        return std::vector<SocketAddress>{silent.address, silent.address};
      },
      clock.reader());
  ASSERT_EQ(stuck().kind, ConnectSample::Kind::NotReady);  // one look: the addresses are stale
  // The background resolve looks at the clock once, as it stores the addresses.
  ASSERT_TRUE(clock.seen_from(0, 2, [] { return false; }));
  std::optional<ConnectSample> given_up;
  std::atomic<bool> returned{false};
  std::thread probing([&] {
    given_up = stuck();
    returned = true;
  });
  auto done = [&] { return returned.load(); };
  // Two further looks (the stale check, then the probe's start): its second begins now.
  bool judged = clock.seen_from(2, 2, done) && !done();
  if (judged) {
    // One nanosecond short of a second. The step after it reaches exactly 1,000,000,000, when the
    // probe has to give up.
    clock.now += 999'999'999;
    // Just short of the second the probe keeps looking: three further looks without an outcome
    // are more than a probe that gave up would take.
    const uint64_t from = clock.reads.load();
    judged = clock.seen_from(from, 3, done) && !done();
  }
  EXPECT_TRUE(judged) << "the probe gave up before its second was out";
  clock.now += 1;
  // If each address had a second of its own, the probe would now be waiting for the second address
  // and this would fail.
  const bool gave_up = testing::eventually(done);
  // An hour on the test's clock outlasts any limit the probe may be using, so the join below
  // returns even when the check has failed.
  if (!gave_up) clock.now += 3'600'000'000'000;  // frees the probe, so that the test ends
  probing.join();
  ASSERT_TRUE(gave_up) << "the probe went on past its second";
  EXPECT_EQ(given_up->kind, ConnectSample::Kind::NoAnswer);
}

TEST(ConnectProbes, RefusedWhenAProxyIsConfigured) {
  R2 client("127.0.0.1:9", "bkt", "AK", "SK");
  // Without a proxy the prober is granted, so the refusal further down comes from the variable
  // alone.
  ASSERT_TRUE(R2::connect_probe(client).ok());
  ::setenv("HTTPS_PROXY", "http://127.0.0.1:3128", 1);
  // The answer is kept and checked after the variable is removed again, so a failing assertion
  // cannot leave the proxy set for the tests that run later in this process.
  auto refused = R2::connect_probe(client);
  ::unsetenv("HTTPS_PROXY");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "a proxy is configured, and a direct connect would measure a path uploads do not take");
}

}  // namespace
}  // namespace pelk::s3
