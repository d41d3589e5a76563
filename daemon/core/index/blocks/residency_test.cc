/*
 * Checks stamps, eviction, chunked lookups, paging and counter repair against a real index opened
 * afresh for each test. The tests write object, file and block rows directly through the support
 * helpers, call the index, then read the rows back. Most expected values are exact stamps or byte
 * totals, so they depend on the order of the calls before them.
 */
#include <gtest/gtest.h>

#include "daemon/core/index/blocks/blocks_test_support.h"

namespace pelk::index::test {
namespace {

struct Residency : ::testing::Test {
  // The drive is declared first so that it outlives the index opened from it.
  Drive d;
  Index ix = d.open();
};

TEST_F(Residency, NewStampsClimbAboveTheHighWaterMarkAndSpeculativeOnesSinkBelowAll) {
  auto& c = ix.conn();
  object(c, 1, 10, false, 5);
  object(c, 2, 10, false, 40);
  object(c, 3, 10, false, 7);
  object(c, 4, 10, false, 8);
  // The greatest stamp so far is 40, on object 2, so this admission gets 41.
  ASSERT_TRUE(ix.admit(h(1)).value());
  EXPECT_EQ(stamp_of(c, 1), 41);
  EXPECT_FALSE(ix.admit(h(1)).value());  // already resident: the stamp stays
  EXPECT_EQ(stamp_of(c, 1), 41);
  exec(c, "DELETE FROM objects WHERE hash = " + hx(1));  // gives up the greatest stamp
  // The largest stamp left in the table is 40, yet the next is 42: a stamp given up by a deleted
  // row is not handed out again.
  ASSERT_TRUE(ix.admit(h(3)).value());
  EXPECT_EQ(stamp_of(c, 3), 42);
  EXPECT_EQ(ix.newest_use().value(), 42);
  // Smallest stamp is 8 now (objects 2: 40, 3: 42, 4: 8): a speculative admission gives 7.
  ASSERT_TRUE(ix.admit_at(h(4), true).value());
  EXPECT_EQ(stamp_of(c, 4), 7);
  // With 0 as the smallest stamp, the next two speculative admissions go below zero, to -1 and
  // then -2.
  exec(c, "UPDATE objects SET last_used = 0 WHERE hash = " + hx(2));
  object(c, 5, 10, false, 3);
  object(c, 6, 10, false, 3);
  ASSERT_TRUE(ix.admit_at(h(5), true).value());
  ASSERT_TRUE(ix.admit_at(h(6), true).value());
  EXPECT_EQ(stamp_of(c, 5), -1);
  EXPECT_EQ(stamp_of(c, 6), -2);
  // Admission does not create a row for an unknown hash.
  EXPECT_FALSE(ix.admit(h(99)).value());
}

TEST_F(Residency, TouchesLandWholeAndUnknownHashesAreSkipped) {
  auto& c = ix.conn();
  object(c, 1, 10, true, 1);
  object(c, 2, 10, false, 2);
  // The unknown hash uses up no stamp, so the two known blocks get 3 and 4 in list order.
  ASSERT_TRUE(ix.touch({h(2), h(99), h(1)}).ok());
  EXPECT_EQ(stamp_of(c, 2), 3);
  EXPECT_EQ(stamp_of(c, 1), 4);
  // A batch that fails in the middle moves no stamp.
  exec(c, "CREATE TRIGGER fail_touch BEFORE UPDATE OF last_used ON objects WHEN NEW.hash = " + hx(2) +
              " BEGIN SELECT RAISE(ABORT, 'touch refused'); END");
  // Block 1 is stamped before block 2 trips the trigger, so its old stamp shows that the first
  // update was undone.
  auto r = ix.touch({h(1), h(2)});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(stamp_of(c, 1), 4);
}

TEST_F(Residency, EvictionHonoursTheExpectedStampPinsAndUnsentBlocks) {
  auto& c = ix.conn();
  for (uint32_t n = 1; n <= 4; ++n) {
    // Only block 4 is unsent; each block's stamp equals its number.
    object(c, n, 10, true, n, n == 4 ? std::optional<int64_t>(1) : std::nullopt);
    located(c, n);
  }
  file(c, 1, 10);
  block(c, 1, 0, 0, 3);
  exec(c, "UPDATE files SET pinned = 1 WHERE id = 1");
  // Block 1 goes because its stamp is still 1. Block 2 has stamp 2 and not 99, block 3 is pinned
  // through file 1, and block 4 is unsent.
  auto flags = ix.evict_each({{h(1), 1}, {h(2), 99}, {h(3), std::nullopt}, {h(4), std::nullopt}}, std::nullopt);
  ASSERT_TRUE(flags.ok());
  EXPECT_EQ(*flags, (std::vector<bool>{true, false, false, false}));
  EXPECT_TRUE(ix.have(h(2)).value());  // used since it was chosen: stays
  EXPECT_FALSE(ix.evict(h(3)).value());
  // The second argument is the id of file 1, the one file pinning block 3.
  EXPECT_EQ(*ix.evict_each({{h(3), std::nullopt}}, 1), std::vector<bool>{true});  // its own pin lifted
  EXPECT_FALSE(ix.mark_lost(h(4)).value());  // unsent: stays resident
  EXPECT_TRUE(ix.mark_lost(h(2)).value());
  // Of four blocks of 10 bytes, 1, 2 and 3 have gone.
  EXPECT_EQ(ix.resident_bytes().value(), 10u);
}

TEST_F(Residency, ResidentOfAsksInChunksOfFiveHundred) {
  auto& c = ix.conn();
  std::vector<Hash> asked;
  exec(c, "BEGIN");
  for (uint32_t n = 0; n < 1001; ++n) {
    // The even numbers from 0 to 1000 are resident, which makes 501.
    object(c, n, 1, n % 2 == 0, 0);
    asked.push_back(h(n));
  }
  exec(c, "COMMIT");
  int statements = 0;
  sqlite3_trace_v2(
      c.raw(), SQLITE_TRACE_STMT,
      [](unsigned, void* n, void*, void*) {
        ++*static_cast<int*>(n);
        return 0;
      },
      &statements);
  auto got = ix.resident_of(asked);
  // The trace holds a pointer to a local counter, so it has to be off before the test returns.
  sqlite3_trace_v2(c.raw(), 0, nullptr, nullptr);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->size(), 501u);
  EXPECT_EQ(statements, 3);
}

TEST_F(Residency, RecentPagesWalkEqualStampsByHashWithoutRepeats) {
  auto& c = ix.conn();
  // Blocks 1 to 3 share stamp 9, so with two rows a page the first page ends inside the tie.
  for (uint32_t n = 1; n <= 5; ++n) object(c, n, n, true, n <= 3 ? 9 : n);
  std::vector<Hash> seen;
  StampCursor at = recent_start();
  while (true) {
    auto page = ix.recent_page(at, 2);
    ASSERT_TRUE(page.ok());
    if (page->rows.empty()) break;
    for (const HashLen& r : page->rows) seen.push_back(r.hash);
    // A page with rows has a next, so this is reached only when it is set.
    at = *page->next;
  }
  EXPECT_EQ(seen, (std::vector<Hash>{h(3), h(2), h(1), h(5), h(4)}));
}

TEST_F(Residency, RepairsFindWhatTheCountersGotWrong) {
  auto& c = ix.conn();
  object(c, 1, 10, true, 0);
  file(c, 1, 10);
  block(c, 1, 0, 0, 1);
  // The counters agree before they are spoiled, so what the repairs find below comes from the two
  // updates.
  EXPECT_EQ(ix.repair_residency()->size(), 0u);
  EXPECT_EQ(ix.repair_resident_total().value(), 0);
  exec(c, "UPDATE files SET local_bytes = 99 WHERE id = 1");
  exec(c, "UPDATE residency_totals SET resident_bytes = 25");
  EXPECT_EQ(*ix.repair_residency(), std::vector<int64_t>{1});
  EXPECT_EQ(int_of(c, "SELECT local_bytes FROM files WHERE id = 1"), 10);
  // 25 stored less 10 counted.
  EXPECT_EQ(ix.repair_resident_total().value(), 15);
  EXPECT_EQ(ix.resident_bytes().value(), 10u);
}

}  // namespace
}  // namespace pelk::index::test
