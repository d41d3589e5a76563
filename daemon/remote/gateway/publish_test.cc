#include "daemon/remote/gateway/publish.h"

#include <gtest/gtest.h>

#include "daemon/remote/gateway/standin_fixture.h"

#include "daemon/remote/gateway/json.h"
#include "testing/moto.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::gateway {
namespace {

using standin::Fault;
using standin::Standin;

// Builds requests that share one public_id but have a fresh op_id each, so two requests in a test
// are separate operations on the same file. A request is copied or altered by the test afterwards
// where it needs another kind, version or incarnation.
struct PublishFixture : StandinFixture {
  outbox::PublishRequest request(size_t packs, size_t manifest_bytes) {
    outbox::PublishRequest r;
    r.public_id = "file-1";
    r.op_id = "op-" + std::to_string(++ops);
    r.manifest.assign(manifest_bytes, 0x5a);
    // Names are distinct and in list order, so a test can tell from a name which position in the
    // list was posted.
    for (size_t i = 0; i < packs; i++) r.packs.push_back("d/drv/c/dev/p/" + std::to_string(10000 + i));
    return r;
  }

  // Pack counts of every promotions request, in order.
  std::vector<size_t> promotion_batches() {
    std::vector<size_t> out;
    // Reposts of deferred packs are requests of their own, so they show up as extra entries in
    // this list.
    for (const auto& l : s->requests("promotions")) out.push_back(string_array(l.body, "packs")->size());
    return out;
  }

  // Counts the requests built in this test; raised before use, so the first is "op-1".
  int ops = 0;
};

TEST_F(PublishFixture, ManyPacksArePromotedInBatchesFirst) {
  auto r = request(1200, 10);
  uint64_t promoted = 0;
  s->defer_next_promotion(0);
  auto out = publish_from(*gw, "drv", r, std::nullopt, promoted, std::chrono::seconds(15));
  ASSERT_TRUE(out.ok()) << out.error().text();
  ASSERT_TRUE(std::holds_alternative<outbox::Accepted>(*out));
  EXPECT_EQ(std::get<outbox::Accepted>(*out).version, 1u);
  EXPECT_EQ(promotion_batches(), (std::vector<size_t>{512, 512, 176}));
  EXPECT_EQ(promoted, 1200u);
  EXPECT_EQ(s->promoted("drv").size(), 1200u);
}

// Starting at 512 leaves 688 packs: a batch of 512, a repost of the 100 deferred, then the last
// 176. The repost must come before the 176, or the counter would pass packs that were not
// promoted.
TEST_F(PublishFixture, DeferredPacksArePostedAgainBeforeTheNextBatch) {
  auto r = request(1200, 10);
  uint64_t promoted = 512;  // the first batch was done by an earlier call
  s->defer_next_promotion(100);
  auto out = publish_from(*gw, "drv", r, std::nullopt, promoted, std::nullopt);
  ASSERT_TRUE(out.ok()) << out.error().text();
  EXPECT_EQ(promotion_batches(), (std::vector<size_t>{512, 100, 176}));
  auto again = string_array(s->requests("promotions")[1].body, "packs");
  // The resumed batch starts at index 512, so the first deferred pack is the first one this call
  // offered.
  EXPECT_EQ(again->front(), r.packs[512]);
}

// The start time is read as 0 and the check before batch two still sees 0. Before batch three the
// clock gives 400 ms, at least the 300 ms allowed, so the call stops at 1024 with 176 packs left
// and posts no publication.
TEST_F(PublishFixture, APassedDeadlineIsNoticedBeforeTheNextBatch) {
  auto r = request(1200, 10);
  uint64_t promoted = 0;
  // Time passes only while the gateway handles the second batch: it takes 400 ms of a 300 ms deadline.
  auto clock = [&]() -> int64_t { return s->requests("promotions").size() >= 2 ? 400'000'000 : 0; };
  auto out = publish_from(*gw, "drv", r, std::nullopt, promoted, std::chrono::milliseconds(300), clock);
  ASSERT_TRUE(out.ok()) << out.error().text();
  EXPECT_EQ(std::get<outbox::Promoting>(*out), (outbox::Promoting{1024, 1200}));
  EXPECT_EQ(promoted, 1024u);
  EXPECT_TRUE(s->requests("publications").empty());
}

// Three calls share one counter. The first two stop inside the first batch, so it stays at 0 and
// each later call starts again from the first pack.
TEST_F(PublishFixture, PromotionEndsOnMissingPacksOrABatchWhollyDeferred) {
  auto r = request(600, 10);
  uint64_t promoted = 0;
  s->defer_next_promotion(512);
  auto stuck = publish_from(*gw, "drv", r, std::nullopt, promoted, std::nullopt);
  ASSERT_FALSE(stuck.ok());
  EXPECT_EQ(stuck.error().text(), "r2 http: the gateway promoted none of a batch of 512 packs in its time");

  // packs[3] lies in the first batch of 512, so the call ends with Missing before the remaining 88
  // packs are offered.
  s->mark_missing("drv", r.packs[3]);
  auto missing = publish_from(*gw, "drv", r, std::nullopt, promoted, std::nullopt);
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(std::get<outbox::Missing>(*missing).packs, (std::vector<std::string>{r.packs[3]}));

  // A 404 with exactly this error text means promotion is not offered, so the call goes straight
  // to publication, and the missing pack is reported from there.
  s->set_fault("promotions", Fault{Fault::Kind::Status, -1, "", R"({"error":"not found"})", 404});
  auto skipped = publish_from(*gw, "drv", r, std::nullopt, promoted, std::nullopt);
  ASSERT_TRUE(skipped.ok());
  EXPECT_EQ(std::get<outbox::Missing>(*skipped).packs, (std::vector<std::string>{r.packs[3]}));  // 422 now
  // Just the third call got as far as publishing; the first two returned during promotion.
  EXPECT_EQ(s->requests("publications").size(), 1u);
}

// One pack over the limit of 131072 is enough, even with a one-byte manifest. The empty request
// list shows that the check comes before promotion.
TEST_F(PublishFixture, OversizedLiveVersionsAreRefusedBeforeAnythingIsSent) {
  auto r = request(131073, 1);
  uint64_t promoted = 0;
  auto out = publish_from(*gw, "drv", r, std::nullopt, promoted, std::nullopt);
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().text(),
            "r2 config: too large to publish: its manifest is 1 bytes in 131073 packs, and a drive "
            "publishes at most 805306368 bytes in 131072 packs");
  EXPECT_TRUE(s->requests().empty());
  r.kind = outbox::Kind::Tombstone;  // a tombstone is not size-checked
  r.manifest.clear();
  r.packs.resize(3);
  EXPECT_TRUE(publish_from(*gw, "drv", r, std::nullopt, promoted, std::nullopt).ok());
}

// Three packs are too few for the promotion phase, so the counter keeps its 2 until the 503 answer
// sets it to 0.
TEST_F(PublishFixture, APromoteAnswerStartsPromotionOver) {
  auto r = request(3, 10);
  uint64_t promoted = 2;
  s->set_fault("publications", Fault{Fault::Kind::Status, 1, "", R"({"reason":"promote"})", 503});
  auto out = publish_from(*gw, "drv", r, std::nullopt, promoted, std::nullopt);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(std::get<outbox::Promoting>(*out), (outbox::Promoting{0, 3}));
  EXPECT_EQ(promoted, 0u);
  // A 503 without the "promote" reason is an error, and the wait of 9 seconds must be readable
  // from the error's text, as that is where retry_after looks.
  s->set_fault("publications", Fault{Fault::Kind::Unavailable, 1, "9", R"({"retry":true})"});
  auto busy = publish_from(*gw, "drv", r, std::nullopt, promoted, std::nullopt);
  ASSERT_FALSE(busy.ok());
  EXPECT_EQ(retry_after(busy.error().text()), std::chrono::seconds(9));
}

TEST_F(PublishFixture, LargeManifestsAreStagedAndRemovedOnceDecided) {
  std::string why;
  auto moto = testing::MotoServer::start(&why);
  ASSERT_TRUE(moto) << why;
  ASSERT_TRUE(moto->create_bucket("pelk", &why)) << why;
  s3::R2 store("127.0.0.1:" + std::to_string(moto->port()), "pelk", "k", "s");
  Workspace ws{&store, "d/drv/w/dev/"};

  // Exactly 1048576 bytes is the largest manifest sent inline, even though a workspace is
  // available.
  auto inline_request = request(1, kInlineManifest);
  uint64_t promoted = 0;
  auto inline_out = publish_from(*gw, "drv", inline_request, ws, promoted, std::nullopt);
  ASSERT_TRUE(inline_out.ok()) << inline_out.error().text();
  EXPECT_TRUE(string_field(s->requests("publications").back().body, "manifest").has_value());

  auto big = request(1, kInlineManifest + 1);
  // The inline publication above made version 1 of the same file, so this one must expect 1 to be
  // accepted as version 2.
  big.expected = 1;
  const std::string key = staged_manifest_key(ws.prefix, big.manifest);
  EXPECT_EQ(key.rfind("d/drv/w/dev/m/", 0), 0u);
  EXPECT_EQ(key.size(), std::string("d/drv/w/dev/m/").size() + 64);

  auto no_workspace = publish_from(*gw, "drv", big, std::nullopt, promoted, std::nullopt);
  ASSERT_FALSE(no_workspace.ok());
  EXPECT_EQ(no_workspace.error().text(),
            "r2 config: a 1048577 byte manifest must be staged, and this drive issued no workspace credential");

  s->set_incarnation("drv", 2);  // fenced: the staged manifest stays for the next attempt
  auto fenced = publish_from(*gw, "drv", big, ws, promoted, std::nullopt);
  ASSERT_TRUE(fenced.ok()) << fenced.error().text();

  EXPECT_EQ(std::get<outbox::Fenced>(*fenced).incarnation, 2u);
  // Fenced does not decide the op, so the object must still be there at its full length.
  EXPECT_EQ(*store.head_len(key), kInlineManifest + 1);
  const std::string sent = s->requests("publications").back().body;
  EXPECT_FALSE(string_field(sent, "manifest").has_value());
  EXPECT_EQ(string_field(sent, "manifest_sha256")->size(), 64u);

  // Same bytes, same key: the retry finds the staged object with the right length and publishes
  // under the current incarnation. Once accepted, the object is deleted, which the last check
  // confirms.
  big.incarnation = 2;
  auto accepted = publish_from(*gw, "drv", big, ws, promoted, std::nullopt);
  ASSERT_TRUE(accepted.ok()) << accepted.error().text();
  EXPECT_EQ(std::get<outbox::Accepted>(*accepted).version, 2u);
  EXPECT_EQ(*store.head_len(key), std::nullopt);
}

// Compares the whole text, so a change in member order fails here too. The quote in the public_id
// shows that strings are escaped.
TEST(PublishBody, MembersComeInOrderWithRangesPairedToPacks) {
  outbox::PublishRequest r;
  r.public_id = "f\"1";
  r.op_id = "op";
  r.expected = 3;
  r.incarnation = 2;
  // These 24 bits split into the values 62, 63, 62, 63, which base64url writes as "-_-_"; the
  // standard alphabet would give "+/+/".
  r.manifest = {0xfb, 0xff, 0xbf};
  r.packs = {"a", "b"};
  // One range list for two packs: pack "b" is listed under packs but gets no entry under ranges.
  r.ranges = {{{0, 10}, {20, 5}}};
  EXPECT_EQ(publish_body(r),
            R"({"file_key":"f\"1","expected_version":3,"op_id":"op","incarnation":2,"kind":"live",)"
            R"("manifest":"-_-_","packs":["a","b"],"ranges":{"a":[0,10,20,5]}})");
  // A tombstone has no manifest member at all, while packs is still written as an empty list. With
  // no ranges set, that member is left out as well.
  r.kind = outbox::Kind::Tombstone;
  r.manifest.clear();
  r.packs.clear();
  r.ranges.clear();
  EXPECT_EQ(publish_body(r),
            R"({"file_key":"f\"1","expected_version":3,"op_id":"op","incarnation":2,"kind":"tombstone","packs":[]})");
}

TEST(PublishBody, RepliesBecomeOutcomes) {
  using O = outbox::PublishOutcome;
  // A row sets either `want` or `error`; a null `error` means the reply must become the outcome in
  // `want`.
  struct Case {
    uint16_t status;
    const char* body;
    std::optional<O> want;
    const char* error;
  };
  const Case cases[] = {
      {201, R"({"result":"published","version":7,"replayed":true})", O(outbox::Accepted{7, std::nullopt, true}), nullptr},
      {200, R"({"result":"published","version":8,"manifest_key":"k"})", O(outbox::Accepted{8, "k", false}), nullptr},
      {202, R"({"result":"published","version":8})", std::nullopt, "r2 the gateway answered 202 to a publication without publishing: "},
      {201, R"({"result":"published"})", std::nullopt, "r2 the gateway's publication reply has no version: "},
      {409, R"({"result":"conflict","version":4})", O(outbox::Conflict{4}), nullptr},
      {409, R"({"result":"fenced","incarnation":5})", O(outbox::Fenced{5}), nullptr},
      {409, R"({"result":"fenced"})", std::nullopt, "r2 the gateway's publication reply has no incarnation: "},
      {409, R"({})", std::nullopt, "r2 POST v1/drives/d/publications: HTTP 409: {}"},
      {422, R"({"missing":["p1"]})", O(outbox::Missing{{"p1"}}), nullptr},
      {422, R"({"missing":[]})", std::nullopt, "r2 POST v1/drives/d/publications: HTTP 422: "},
      {500, R"({})", std::nullopt, "r2 POST v1/drives/d/publications: HTTP 500: {}"},
  };
  for (const Case& c : cases) {
    auto r = publish_reply(c.status, "/v1/drives/d/publications", c.body);
    if (c.error) {
      ASSERT_FALSE(r.ok()) << c.body;
      // The expected text is matched as a prefix, so a row may stop before the quoted body.
      EXPECT_EQ(r.error().text().rfind(c.error, 0), 0u) << r.error().text();
    } else {
      ASSERT_TRUE(r.ok()) << r.error().text();
      EXPECT_EQ(*r, *c.want) << c.body;
    }
  }
}

}  // namespace
}  // namespace pelk::gateway
