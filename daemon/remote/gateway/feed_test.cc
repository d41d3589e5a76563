#include "daemon/remote/gateway/feed.h"

#include <gtest/gtest.h>

#include "daemon/remote/gateway/standin_fixture.h"

#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::gateway {
namespace {

using standin::Fault;
using standin::Standin;

struct FeedFixture : StandinFixture {};

TEST_F(FeedFixture, ChangesArePagedByCursorAndAnOldCursorIsGone) {
  // Publishes f0, f1, f2, f0, f1 with seq 1 to 5. The fifth is a tombstone and the second version
  // of f1, which the checks on the rest of the feed expect.
  for (int i = 0; i < 5; i++) s->publish_as("drv", "mac-b", "f" + std::to_string(i % 3), i == 4, "k" + std::to_string(i));
  auto first = changes(*gw, "drv", std::nullopt, 2);
  ASSERT_TRUE(first.ok()) << first.error().text();
  ASSERT_TRUE(first->has_value());
  const adopt::Page& p1 = **first;
  ASSERT_EQ(p1.changes.size(), 2u);
  EXPECT_EQ(p1.changes[0].seq, 1u);
  EXPECT_EQ(p1.changes[0].device, "mac-b");
  EXPECT_EQ(p1.changes[0].manifest_key, "k0");
  EXPECT_TRUE(p1.more);
  // The cursor ends in 2, the number of changes handed out so far, and more is set because three
  // are left.
  EXPECT_EQ(p1.cursor, "v1.1.2");

  DriveFeed feed(*gw, "drv");
  // DriveFeed asks with its own page size of 1000, not the 2 used above, so the remaining three
  // changes arrive together.
  auto rest = feed.changes(p1.cursor);
  ASSERT_TRUE(rest.ok()) << rest.error().message;
  ASSERT_TRUE(rest->has_value());
  ASSERT_EQ((*rest)->changes.size(), 3u);
  EXPECT_TRUE((*rest)->changes[2].tombstone);
  EXPECT_EQ((*rest)->changes[2].version, 2u);  // f1's second version
  EXPECT_FALSE((*rest)->more);

  // A cursor from before the new incarnation is no longer held by the feed. That is a successful
  // call with no page, not an error.
  s->set_incarnation("drv", 2);
  auto gone = feed.changes(std::string("v1.1.5"));
  ASSERT_TRUE(gone.ok());
  EXPECT_FALSE(gone->has_value());
}

TEST_F(FeedFixture, CursorsAndAfterTextsAreEncodedIntoTheQuery) {
  // Sent raw, this cursor would add a second limit parameter and cut the query off at the "#".
  // Encoded, it stays a single value.
  auto r = changes(*gw, "drv", std::string("v1.1.0&limit=99999 #x"), 1000);
  ASSERT_TRUE(r.ok());
  auto h = heads(*gw, "drv", std::string("a/b&c"), 10);
  ASSERT_TRUE(h.ok()) << h.error().text();
  auto sent = s->requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].target, "/v1/drives/drv/changes?limit=1000&cursor=v1.1.0%26limit%3D99999%20%23x");
  EXPECT_EQ(sent[1].target, "/v1/drives/drv/heads?limit=10&after=a%2Fb%26c");
}

TEST_F(FeedFixture, HeadsAreWalkedPageByPageAndTheWalkIsReported) {
  for (const char* f : {"a", "b", "c"}) s->publish_as("drv", "mac-b", f, false, std::string("m-") + f);
  DriveFeed feed(*gw, "drv");
  std::vector<std::string> seen;
  std::optional<std::string> after;
  int pages = 0;
  // The first round passes no after, and each page's next feeds the following request. Three heads
  // at two a page end the loop after the second round.
  do {
    auto page = heads(*gw, "drv", after, 2);
    ASSERT_TRUE(page.ok()) << page.error().text();
    EXPECT_EQ(page->as_of, "v1.1.3");
    for (const auto& c : page->heads) {
      seen.push_back(c.public_id);
      // Heads are read without asking for a device, so the field stays empty although mac-b
      // published the files.
      EXPECT_EQ(c.device, "");
    }
    after = page->next;
    pages++;
  } while (after);
  EXPECT_EQ(pages, 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
  auto whole = feed.heads(std::nullopt);
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(whole->heads.size(), 3u);
  EXPECT_FALSE(whole->next.has_value());

  auto recorded = report_walk(*gw, "drv", 1);
  ASSERT_TRUE(recorded.ok()) << recorded.error().text();
  EXPECT_FALSE(recorded->has_value());
  EXPECT_EQ(s->requests("walked").back().body, R"({"incarnation":1})");
  // The report still names incarnation 1 while the drive is now at 4, so the gateway fences it and
  // the caller learns the 4.
  s->set_incarnation("drv", 4);
  auto fenced = report_walk(*gw, "drv", 1);
  ASSERT_TRUE(fenced.ok());
  EXPECT_EQ(*fenced, 4u);
}

TEST_F(FeedFixture, FailuresOfTheSourceCarryTheirFault) {
  DriveFeed feed(*gw, "drv");
  struct Case {
    Fault fault;
    reach::Fault want;
  };
  // A gateway that is down counts as unreachable and a revoked session as denied, while a 404 is a
  // fault of the content.
  const Case cases[] = {
      {Fault{Fault::Kind::Unavailable, 1}, reach::Fault::Unreachable},
      {Fault{Fault::Kind::Revoked, 1}, reach::Fault::Denied},
      {Fault{Fault::Kind::Status, 1, "", "{}", 404}, reach::Fault::Content},
  };
  for (const Case& c : cases) {
    s->set_fault("changes", c.fault);
    auto r = feed.changes(std::nullopt);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().fault, c.want) << r.error().message;
    // The heads call gets a fault of its own, since the one before was armed for the changes call.
    s->set_fault("heads", c.fault);
    auto h = feed.heads(std::nullopt);
    ASSERT_FALSE(h.ok());
    EXPECT_EQ(h.error().fault, c.want);
  }
  s->set_fault("changes", Fault{Fault::Kind::Revoked, 1});
  auto r = feed.changes(std::nullopt);
  ASSERT_FALSE(r.ok());
  // revoked() searches plain text for the HTTP 401 marker, so this holds only while source_error
  // keeps the full display text as the message.
  EXPECT_TRUE(revoked(r.error().message)) << r.error().message;
  EXPECT_EQ(r.error().message.rfind("r2 GET v1/drives/drv/changes?limit=1000: HTTP 401: ", 0), 0u);
}

TEST(FeedReplies, MalformedRecordsFailTheWholePage) {
  const std::string ok = R"({"kind":"live","seq":1,"file":"f","version":2,"device":"m"})";
  struct Case {
    std::string body;
    std::string error;  // empty: accepted
  };
  // The missing device is reported in the wording of need and the missing seq in that of a feed
  // record. For a bad record the error quotes that record alone; for a missing cursor or array it
  // quotes the whole body.
  const Case cases[] = {
      {R"({"changes":[)" + ok + R"(],"cursor":"v1.1.1"})", ""},
      {R"({"changes":[{"kind":"live","seq":1,"file":"f","version":2}],"cursor":"c"})",
       R"(r2 the gateway's reply has no device: {"kind":"live","seq":1,"file":"f","version":2})"},
      {R"({"changes":[{"kind":"deleted","seq":1,"file":"f","version":2,"device":"m"}],"cursor":"c"})",
       R"(r2 a feed record's kind is "deleted": {"kind":"deleted","seq":1,"file":"f","version":2,"device":"m"})"},
      {R"({"changes":[{"kind":"live","file":"f","version":2,"device":"m"}],"cursor":"c"})",
       R"(r2 a feed record has no seq: {"kind":"live","file":"f","version":2,"device":"m"})"},
      {R"({"changes":[)" + ok + R"(]})", std::string("r2 the gateway's reply has no cursor: {\"changes\":[") + ok + "]}"},
      {R"({"cursor":"c"})", R"(r2 the change feed has no changes array: {"cursor":"c"})"},
  };
  for (const Case& c : cases) {
    auto r = changes_reply(200, "v1/drives/d/changes?limit=1000", c.body);
    if (c.error.empty()) {
      EXPECT_TRUE(r.ok()) << r.error().text();
    } else {
      ASSERT_FALSE(r.ok()) << c.body;
      EXPECT_EQ(r.error().text(), c.error);
    }
  }
  // The text "true" in quotes is not the JSON value true, so the flag reads as false and the page
  // is still accepted.
  auto quoted_more = changes_reply(200, "p", R"({"changes":[],"cursor":"c","more":"true"})");
  ASSERT_TRUE(quoted_more.ok());
  EXPECT_FALSE((*quoted_more)->more);
  // The body here is not JSON at all, which shows that a 410 is decided by its status alone.
  auto gone = changes_reply(410, "p", "anything");
  ASSERT_TRUE(gone.ok());
  EXPECT_FALSE(gone->has_value());

  // The same record without a device fails a changes page above but is accepted as a head.
  auto no_device_head = heads_reply(200, "p", R"({"heads":[{"kind":"live","seq":1,"file":"f","version":2}],"as_of":"v1.1.1"})");
  ASSERT_TRUE(no_device_head.ok()) << no_device_head.error().text();
  EXPECT_EQ(no_device_head->heads[0].device, "");
  // An empty heads array is a valid last page as long as as_of is there.
  auto empty_last = heads_reply(200, "p", R"({"heads":[],"as_of":"v1.1.0"})");
  ASSERT_TRUE(empty_last.ok());
  EXPECT_TRUE(empty_last->heads.empty());
  EXPECT_FALSE(empty_last->next.has_value());
}

TEST(FeedReplies, WalkReportsAreRecordedOnlyAsThePartsSay) {
  struct Case {
    uint16_t status;
    const char* body;
    std::optional<uint64_t> fenced;
    const char* error;  // prefix of the error text, or nullptr when accepted
  };
  // A 409 that is not a complete fence splits in two: without an incarnation it is a malformed
  // reply, with another result it is a plain HTTP 409. A 200 or 204 that does not say "recorded"
  // is an error too.
  const Case cases[] = {
      {200, R"({"result":"recorded"})", std::nullopt, nullptr},
      {409, R"({"result":"fenced","incarnation":3})", 3, nullptr},
      {409, R"({"result":"fenced"})", std::nullopt, "r2 a fenced walk reply has no incarnation: "},
      {409, R"({"result":"other"})", std::nullopt, "r2 POST v1/drives/d/walked: HTTP 409: "},
      {200, R"({"result":"fenced","incarnation":3})", std::nullopt, "r2 the gateway answered 200 to a walk report"},
      {204, "", std::nullopt, "r2 the gateway answered 204 to a walk report without recording it: "},
      {500, "{}", std::nullopt, "r2 POST v1/drives/d/walked: HTTP 500: {}"},
  };
  for (const Case& c : cases) {
    // The path is given with its leading slash here, and the expected texts show it without.
    auto r = walk_reply(c.status, "/v1/drives/d/walked", c.body);
    if (c.error == nullptr) {
      ASSERT_TRUE(r.ok()) << r.error().text();
      EXPECT_EQ(*r, c.fenced);
    } else {
      ASSERT_FALSE(r.ok()) << c.body;
      EXPECT_EQ(r.error().text().rfind(c.error, 0), 0u) << r.error().text();
    }
  }
}

}  // namespace
}  // namespace pelk::gateway
