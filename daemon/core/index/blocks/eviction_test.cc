/*
 * Checks which resident objects the index counts as kept, the reason it gives, and what it offers
 * for eviction. Each test opens a new drive, writes index rows through the support helpers or
 * plain SQL, and compares the answers with sums worked out from the object lengths.
 */
#include <gtest/gtest.h>

#include "daemon/core/index/blocks/blocks_test_support.h"

namespace pelk::index::test {
namespace {

struct Eviction : ::testing::Test {
  // The drive comes before the index because the index is opened from it, and members are
  // destroyed in reverse order, so the index goes first.
  Drive d;
  Index ix = d.open();
};

TEST_F(Eviction, TheCandidateCapLiesBetween4096And4097) {
  auto& c = ix.conn();
  exec(c, "BEGIN");
  for (uint32_t n = 0; n < 4096; ++n) object(c, n, 10, true, 0, n + 1);
  exec(c, "COMMIT");
  EXPECT_FALSE(ix.past_candidate_cap().value());
  EXPECT_EQ(ix.unreclaimable_counted(false).value(), std::optional<uint64_t>(40960));
  // The 4097th unsent object crosses the cap; the 4096 before it gave 4096 * 10 = 40960 bytes from
  // the fast count.
  object(c, 5000, 10, true, 0, 9999);
  EXPECT_TRUE(ix.past_candidate_cap().value());
}

TEST_F(Eviction, PastTheCapOnlyTheSlowCountAnswers) {
  auto& c = ix.conn();
  exec(c, "BEGIN");
  for (uint32_t n = 0; n < 5000; ++n) object(c, n, 3, true, 0, n + 1);
  object(c, 6000, 100, true, 0);  // shipped and unmapped: reclaimable, not counted
  exec(c, "COMMIT");
  EXPECT_EQ(ix.unreclaimable_counted(false).value(), std::nullopt);
  // 5000 unsent objects of 3 bytes make 15000; the shipped object's 100 bytes are left out.
  EXPECT_EQ(ix.unreclaimable_bytes().value(), 15000u);
}

TEST_F(Eviction, KeptBytesGiveEachObjectItsFirstReason) {
  auto& c = ix.conn();
  // Objects 1-6 are resident with len 1, 2, 4, ... so each sum names which objects fell under it.
  exec(c, "INSERT INTO drive_layout (only, layout) VALUES (0, 2)");
  exec(c, "INSERT INTO staged_packs (okey, promoted) VALUES ('c/s/p/unpromoted', 0)");
  for (uint32_t n = 1; n <= 6; ++n) object(c, n, 1u << (n - 1), true, 0);
  exec(c, "UPDATE objects SET dirty_seq = 1 WHERE hash = " + hx(1));  // unsent, also pinned
  located(c, 2, "c/s/p/unpromoted");                                   // unpromoted pack, also staged
  file(c, 10, 0);
  exec(c, "UPDATE files SET pinned = 1 WHERE id = 10");
  for (uint32_t n : {1u, 3u, 4u}) block(c, 10, n, n, n);
  exec(c, "INSERT INTO pending (session, hash) VALUES (7, " + hx(2) + "), (7, " + hx(4) + "), (7, " + hx(5) + ")");
  // Object 6: in the trash only.
  located(c, 6);
  file(c, 11, 0, 0, "old");
  block(c, 11, 0, 0, 6);
  exec(c, "UPDATE files SET displaced = 1 WHERE id = 11");
  // Object 6 is located, so on layout 2 a manifest owed by file 11 could move it from retained to
  // unshipped.
  exec(c, "DELETE FROM manifest_dirty");
  auto k = ix.kept_bytes_but(std::nullopt, std::nullopt);
  ASSERT_TRUE(k.ok()) << k.error().display();
  // 1 unsent, 2 unpromoted: unshipped; 3 pinned; 4 pinned and staged: staged; 5 staged; 6 retained.
  EXPECT_EQ(*k, (KeptBytes{1 + 2, 8 + 16, 4, 32}));
  // With the pinned file excluded, its own pin no longer keeps object 3.
  auto own = ix.kept_bytes_but(10, 10);
  ASSERT_TRUE(own.ok());
  // Only objects mapped by file 10 show up here: 1 is unsent, 4 is still staged and 3 drops out.
  // Objects 2, 5 and 6 add nothing.
  EXPECT_EQ(*own, (KeptBytes{1, 8, 0, 0}));
  // On layout 2 a located block of a file owing its manifest is unshipped.
  located(c, 3);
  exec(c, "INSERT OR IGNORE INTO manifest_dirty (id) VALUES (10)");
  EXPECT_EQ(ix.kept_bytes_but(10, 10)->unshipped, 1u + 4u);
}

TEST_F(Eviction, PagesSkipUnsentAndSpeculativeBlocksAndFlagThePinned) {
  auto& c = ix.conn();
  // Objects 1 and 2 share stamp 5, so with pages of one row a cursor holding the stamp alone would
  // skip or repeat one of them.
  object(c, 1, 1, true, 5);
  object(c, 2, 1, true, 5);
  object(c, 3, 1, true, 6, 1);  // unsent
  object(c, 4, 1, true, -3);    // read ahead
  object(c, 5, 1, true, 7);
  file(c, 1, 1);
  block(c, 1, 0, 0, 5);
  located(c, 5);
  exec(c, "UPDATE files SET pinned = 1 WHERE id = 1");
  std::vector<EvictionRow> all;
  std::optional<StampCursor> at;
  while (true) {
    auto page = ix.eviction_page(at, 1);
    ASSERT_TRUE(page.ok());
    if (page->empty()) break;
    all.push_back(page->front());
    at = StampCursor{page->back().stamp, page->back().hash};
  }
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].hash, h(1));
  EXPECT_EQ(all[1].hash, h(2));
  // Object 5 is still listed, flagged as pinned by its file, while the coldest candidates below
  // number only two.
  EXPECT_FALSE(all[2].may_go);
  EXPECT_EQ(ix.speculative_bytes().value(), 1u);
  EXPECT_EQ(ix.speculative_candidates(16)->size(), 1u);
  EXPECT_EQ(ix.coldest_candidates(10)->size(), 2u);
}

TEST_F(Eviction, TrashHeldCountsOnlyBlocksNoLiveFileMaps) {
  auto& c = ix.conn();
  EXPECT_EQ(ix.trash_held().value(), (TrashHeld{0, std::nullopt}));
  object(c, 1, 10, true, 0);
  object(c, 2, 20, true, 0);
  file(c, 1, 30, 0, "gone");
  block(c, 1, 0, 0, 1);
  block(c, 1, 1, 10, 2);
  file(c, 2, 20, 0, "live");
  block(c, 2, 0, 0, 2);
  exec(c, "UPDATE files SET displaced = 100 WHERE id = 1");
  exec(c, "INSERT INTO retained (id, at, expires, reason, actor, path, epoch) VALUES (1, 0, 5000, 1, 'me', '/gone', 1)");
  // Object 2 is also mapped by the live file, so of the 30 bytes in the trashed file only the 10
  // of object 1 count.
  EXPECT_EQ(ix.trash_held().value(), (TrashHeld{10, 5000}));
}

}  // namespace
}  // namespace pelk::index::test
