// The stand-in's change feed seen through the daemon's own feed client: pages of changes and heads,
// the cursors it hands out and which of them it no longer holds, walk reports, a restore behind
// the Macs, and the stale and gapped pages its switches serve.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "daemon/remote/gateway/feed.h"
#include "daemon/remote/gateway/standin_fixture.h"

namespace pelk::standin {
namespace {

using gateway::DriveFeed;

constexpr const char* kDrive = "drv";

struct StandinFeed : gateway::StandinFixture {
  // Publishes `count` versions as another Mac would, of files f0, f1, f2 in turn.
  void publish(int count) {
    for (int i = 0; i < count; i++) {
      const std::string file = "f" + std::to_string(published % 3);
      s->publish_as(kDrive, "mac-b", file, false, "m-" + std::to_string(published++));
    }
  }
  // The page after `cursor`, which must be served.
  adopt::Page page(const std::optional<std::string>& cursor, uint64_t limit = gateway::kFeedPage) {
    auto r = gateway::changes(*gw, kDrive, cursor, limit);
    EXPECT_TRUE(r.ok()) << r.error().text();
    if (!r.ok() || !r->has_value()) {
      ADD_FAILURE() << "no page for " << cursor.value_or("(start)");
      return {};
    }
    return **r;
  }
  bool gone(const std::string& cursor) {
    auto r = DriveFeed(*gw, kDrive).changes(cursor);
    EXPECT_TRUE(r.ok()) << r.error().message;
    return r.ok() && !r->has_value();
  }
  static std::vector<uint64_t> seqs(const std::vector<adopt::Change>& changes) {
    std::vector<uint64_t> out;
    for (const auto& c : changes) out.push_back(c.seq);
    return out;
  }
  int published = 0;
};

TEST_F(StandinFeed, ChangesAreServedInPagesUntilTheLastSeq) {
  publish(5);
  const adopt::Page first = page(std::nullopt, 2);
  EXPECT_EQ(seqs(first.changes), (std::vector<uint64_t>{1, 2}));
  EXPECT_EQ(first.cursor, "v1.1.2");
  EXPECT_TRUE(first.more);
  const adopt::Page second = page(first.cursor, 2);
  EXPECT_EQ(seqs(second.changes), (std::vector<uint64_t>{3, 4}));
  EXPECT_TRUE(second.more);
  const adopt::Page last = page(second.cursor, 2);
  EXPECT_EQ(seqs(last.changes), (std::vector<uint64_t>{5}));
  EXPECT_EQ(last.cursor, "v1.1.5");
  EXPECT_FALSE(last.more);
  const adopt::Page caught_up = page(last.cursor, 2);
  EXPECT_TRUE(caught_up.changes.empty());
  EXPECT_EQ(caught_up.cursor, "v1.1.5");
  EXPECT_FALSE(caught_up.more);
  EXPECT_EQ(last.changes[0].device, "mac-b");
  EXPECT_EQ(last.changes[0].version, 2u);  // f1's second version
  EXPECT_EQ(last.changes[0].first_seq, 2u);
}

TEST_F(StandinFeed, CursorsTheFeedNoLongerHoldsAreGone) {
  publish(6);
  s->set_log_floor(kDrive, 3);
  struct Case {
    const char* cursor;
    bool gone;
  };
  const Case cases[] = {
      {"v1.1.2", true},   // below the log floor
      {"v1.1.3", false},  // at the floor
      {"v1.1.6", false},  // at the last seq
      {"v1.1.7", true},   // past the last seq
      {"v1.2.4", true},   // another incarnation
      {"v1.0.4", true},
      {"v2.1.4", true},   // not a cursor of this form
      {"4", true},
  };
  for (const Case& c : cases) EXPECT_EQ(gone(c.cursor), c.gone) << c.cursor;
}

TEST_F(StandinFeed, HeadsArePagedByAfterAndCurrentAsOfTheLastSeq) {
  publish(5);  // f0 v2 at seq 4, f1 v2 at seq 5, f2 v1 at seq 3
  DriveFeed feed(*gw, kDrive);
  auto first = gateway::heads(*gw, kDrive, std::nullopt, 2);
  ASSERT_TRUE(first.ok()) << first.error().text();
  EXPECT_EQ(first->as_of, "v1.1.5");
  ASSERT_EQ(first->heads.size(), 2u);
  EXPECT_EQ(first->heads[0].public_id, "f0");
  EXPECT_EQ(first->heads[0].version, 2u);
  EXPECT_EQ(first->heads[0].seq, 4u);
  EXPECT_EQ(first->heads[0].first_seq, 1u);
  ASSERT_EQ(first->next, "f1");
  auto rest = feed.heads(first->next);
  ASSERT_TRUE(rest.ok()) << rest.error().message;
  ASSERT_EQ(rest->heads.size(), 1u);
  EXPECT_EQ(rest->heads[0].public_id, "f2");
  EXPECT_FALSE(rest->next.has_value());
}

TEST_F(StandinFeed, ARestoreGoesBackToAnEarlierSeqUnderTheNextIncarnation) {
  publish(5);
  ASSERT_EQ(s->restore(kDrive, 3), 2u);
  EXPECT_TRUE(gone("v1.1.3"));
  const adopt::Page all = page(std::nullopt);
  EXPECT_EQ(seqs(all.changes), (std::vector<uint64_t>{1, 2, 3}));
  EXPECT_EQ(all.cursor, "v1.2.3");
  auto heads = DriveFeed(*gw, kDrive).heads(std::nullopt);
  ASSERT_TRUE(heads.ok()) << heads.error().message;
  EXPECT_EQ(heads->as_of, "v1.2.3");
  ASSERT_EQ(heads->heads.size(), 3u);
  for (const auto& h : heads->heads) EXPECT_EQ(h.version, 1u) << h.public_id;

  // The lost versions are published again at the versions they had, after the restored seq.
  EXPECT_EQ(s->publish_as(kDrive, "mac-b", "f0", false, "m-again"), 2u);
  const adopt::Page after = page(all.cursor);
  ASSERT_EQ(seqs(after.changes), (std::vector<uint64_t>{4}));
  EXPECT_EQ(after.cursor, "v1.2.4");
}

TEST_F(StandinFeed, WalkReportsAreRecordedForTheCurrentIncarnationAndFencedOtherwise) {
  publish(2);
  auto recorded = gateway::report_walk(*gw, kDrive, 1);
  ASSERT_TRUE(recorded.ok()) << recorded.error().text();
  EXPECT_FALSE(recorded->has_value());
  EXPECT_EQ(s->walks_recorded(kDrive), (std::vector<std::string>{"test-token"}));

  s->restore(kDrive, 1);
  EXPECT_TRUE(s->walks_recorded(kDrive).empty());  // a walk of the old incarnation does not count
  auto fenced = gateway::report_walk(*gw, kDrive, 1);
  ASSERT_TRUE(fenced.ok()) << fenced.error().text();
  EXPECT_EQ(*fenced, 2u);
  EXPECT_TRUE(s->walks_recorded(kDrive).empty());
  auto again = gateway::report_walk(*gw, kDrive, 2);
  ASSERT_TRUE(again.ok()) << again.error().text();
  EXPECT_FALSE(again->has_value());
  EXPECT_EQ(s->walks_recorded(kDrive), (std::vector<std::string>{"test-token"}));
}

TEST_F(StandinFeed, AStalePageIsTheOneServedEarlierToAnOlderCursor) {
  publish(6);
  s->serve_stale(kDrive, 2, 2);
  for (int i = 0; i < 2; i++) {
    const adopt::Page stale = page(std::string("v1.1.4"));
    EXPECT_EQ(seqs(stale.changes), (std::vector<uint64_t>{3, 4})) << "page " << i;
    EXPECT_EQ(stale.cursor, "v1.1.4");
    EXPECT_TRUE(stale.more);
  }
  const adopt::Page fresh = page(std::string("v1.1.4"));
  EXPECT_EQ(seqs(fresh.changes), (std::vector<uint64_t>{5, 6}));
  EXPECT_EQ(fresh.cursor, "v1.1.6");

  // A page asked for from the start is never stale, and leaves the switch for the next one.
  s->serve_stale(kDrive, 3, 1);
  EXPECT_EQ(page(std::nullopt).changes.size(), 6u);
  EXPECT_EQ(seqs(page(std::string("v1.1.5")).changes), (std::vector<uint64_t>{3, 4, 5}));
}

TEST_F(StandinFeed, AGappedPageSkipsSeqsButItsCursorMovesPastThem) {
  publish(5);
  s->serve_gapped(kDrive, {3, 5});
  const adopt::Page gapped = page(std::string("v1.1.1"));
  EXPECT_EQ(seqs(gapped.changes), (std::vector<uint64_t>{2, 4}));
  EXPECT_EQ(gapped.cursor, "v1.1.5");
  EXPECT_FALSE(gapped.more);
  EXPECT_EQ(seqs(page(std::string("v1.1.1")).changes), (std::vector<uint64_t>{2, 3, 4, 5}));
}

}  // namespace
}  // namespace pelk::standin
