#include <gtest/gtest.h>

#include "daemon/core/index/blocks/blocks_test_support.h"
#include "platform/fault_point.h"

namespace pelk::index::test {
namespace {

chunk::Block blk(uint32_t n, uint64_t offset, uint32_t len) { return chunk::Block{h(n), offset, len}; }

struct Staging : ::testing::Test {
  Drive d;
  Index ix = d.open();
};

TEST_F(Staging, AClaimTheCheckRefusesWritesNothing) {
  auto& c = ix.conn();
  int64_t before = int_of(c, "SELECT total_changes()");
  auto r = ix.stage_pending_checked(7, {blk(1, 0, 10)}, StagedFile{"/tmp/x", 1, 2, StagedStamp{10, 5}},
                                    [] { return false; });
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r->has_value());
  EXPECT_EQ(int_of(c, "SELECT total_changes()"), before);
  EXPECT_EQ(int_of(c, "SELECT count(*) FROM objects") + int_of(c, "SELECT count(*) FROM staged_file") +
                int_of(c, "SELECT count(*) FROM staged_stamp"),
            0);
}

// A claim of staging ahead of its commit is flushed to the device before it answers; the claim of a
// commit's own staging is not, because the install that follows it flushes the log it is in.
TEST_F(Staging, AClaimIsFlushedUnlessItsInstallFollows) {
#if !defined(PELK_FAULT_POINTS)
  GTEST_SKIP() << "counts the log's flushes at its fault point";
#endif
  fault::start_counting();
  auto flushes = [] { return fault::counts()["index.wal_flushed"]; };
  const uint64_t before = flushes();
  auto ahead = ix.stage_pending_checked(7, {blk(1, 0, 10)}, StagedFile{"/tmp/x", 1, 2}, [] { return true; });
  ASSERT_TRUE(ahead.ok() && ahead->has_value());
  EXPECT_EQ(flushes(), before + 1);
  auto own = ix.stage_pending_from(8, {blk(2, 0, 10)}, StagedFile{"/tmp/y", 1, 3});
  ASSERT_TRUE(own.ok()) << own.error().display();
  EXPECT_EQ(*own, 10u);
  EXPECT_EQ(flushes(), before + 1);
  EXPECT_EQ(int_of(ix.conn(), "SELECT count(*) FROM pending WHERE session = 8"), 1) << "committed all the same";
}

TEST_F(Staging, ADuplicatedHashCountsOnceAndResidentOnesNotAtAll) {
  auto& c = ix.conn();
  object(c, 3, 30, true, 0);
  object(c, 4, 40, false, 0);
  object(c, 5, 50, true, 0);
  located(c, 5);
  auto n = ix.stage_pending_from(7, {blk(1, 0, 10), blk(1, 10, 10), blk(3, 20, 30), blk(4, 50, 40), blk(5, 90, 50)},
                                 StagedFile{"/tmp/x", 1, 2});
  ASSERT_TRUE(n.ok()) << n.error().display();
  EXPECT_EQ(*n, 10u + 40u);
  EXPECT_EQ(int_of(c, "SELECT count(*) FROM pending WHERE session = 7"), 4);
  EXPECT_EQ(int_of(c, "SELECT count(*) FROM staged_map WHERE session = 7"), 5);
  // A block in an unclaimed payload owes nothing; once its payload is claimed for deletion it does.
  EXPECT_EQ(int_of(c, "SELECT dirty_seq IS NULL FROM objects WHERE hash = " + hx(5)), 1);
  exec(c, "INSERT INTO payload_claims (okey, at) VALUES ('c/s/p/pack', 0)");
  ASSERT_TRUE(ix.stage_pending_from(8, {blk(5, 0, 50)}, std::nullopt).ok());
  EXPECT_EQ(int_of(c, "SELECT dirty_seq IS NOT NULL FROM objects WHERE hash = " + hx(5)), 1);
}

TEST_F(Staging, ListingsForgetBrokenSessionsAndStaleStamps) {
  auto& c = ix.conn();
  struct Case {
    uint64_t session;
    std::vector<chunk::Block> blocks;
    bool kept;
  } cases[] = {
      {1, {blk(1, 0, 10), blk(2, 10, 5)}, true},
      {2, {blk(1, 5, 10)}, false},                 // starts past 0
      {3, {blk(1, 0, 10), blk(2, 12, 5)}, false},  // gap
      {4, {blk(1, 0, 10), blk(2, 8, 5)}, false},   // overlap
      {5, {blk(1, 0, 10), blk(9, 10, 5)}, false},  // a hash it no longer holds
  };
  // Session 1's stamp comes with its claim, as a commit's own session records it; session 42's was
  // recorded on its own and has no file beside it.
  for (const Case& k : cases) {
    const std::optional<StagedStamp> stamp = k.session == 1 ? std::optional(StagedStamp{15, 99}) : std::nullopt;
    ASSERT_TRUE(ix.stage_pending_from(k.session, k.blocks, StagedFile{"/s", 1, 1, stamp}).ok());
  }
  exec(c, "DELETE FROM pending WHERE session = 5 AND hash = " + hx(9));
  ASSERT_TRUE(ix.stamp_staged(42, 1, 1).ok());  // no staged file: stale
  auto list = ix.staged_sessions();
  ASSERT_TRUE(list.ok()) << list.error().display();
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].session, 1u);
  EXPECT_EQ((*list)[0].stamp, (StagedStamp{15, 99}));
  EXPECT_EQ(int_of(c, "SELECT count(*) FROM staged_stamp"), 1);
  for (uint64_t gone : {2, 3, 4, 5}) EXPECT_TRUE(ix.staged_blocks(gone)->empty()) << gone;
  EXPECT_EQ(ix.pending_sessions()->size(), 5u);  // holds stay until released
}

TEST_F(Staging, ReleasesKeepObligationsSomethingStillNames) {
  auto& c = ix.conn();
  ASSERT_TRUE(ix.stage_pending_from(1, {blk(1, 0, 10), blk(2, 10, 10), blk(3, 20, 10)}, StagedFile{"/s", 1, 1}).ok());
  ASSERT_TRUE(ix.stage_pending_from(2, {blk(2, 0, 10)}, std::nullopt).ok());
  file(c, 1, 10);
  block(c, 1, 0, 0, 3);
  EXPECT_EQ(ix.release_session(1).value(), 3u);
  EXPECT_EQ(int_of(c, "SELECT group_concat(dirty_seq IS NOT NULL, '') FROM (SELECT dirty_seq FROM objects "
                      "ORDER BY hash)"),
            11);  // "011": hash 1 released, 2 still held, 3 still mapped
  EXPECT_EQ(int_of(c, "SELECT count(*) FROM staged_map"), 0);
}

TEST_F(Staging, SteppedReleaseGoesInBoundedStepsAndForgetsTheSessionLast) {
  auto& c = ix.conn();
  std::vector<chunk::Block> blocks;
  for (uint32_t n = 0; n < 10000; ++n) blocks.push_back(blk(n, n, 1));
  ASSERT_TRUE(ix.stage_pending_from(1, blocks, StagedFile{"/s", 1, 1}).ok());
  std::vector<uint64_t> steps;
  while (true) {
    auto n = ix.release_session_step(1, 4096);
    ASSERT_TRUE(n.ok());
    steps.push_back(*n);
    if (*n == 0) break;
    EXPECT_EQ(int_of(c, "SELECT count(*) FROM staged_file"), 1);
  }
  EXPECT_EQ(steps, (std::vector<uint64_t>{4096, 4096, 1808, 0}));
  EXPECT_EQ(int_of(c, "SELECT count(*) FROM staged_file") + int_of(c, "SELECT count(*) FROM staged_map"), 0);
  EXPECT_EQ(int_of(c, "SELECT count(*) FROM objects WHERE dirty_seq IS NOT NULL"), 0);
}

}  // namespace
}  // namespace pelk::index::test
