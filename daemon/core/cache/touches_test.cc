// The hot set and the recency touches that reads leave behind.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "daemon/core/cache/test_cache.h"
#include "daemon/core/index/index.h"
#include "daemon/core/index/turns.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"

namespace pelk::cache {
namespace {

// The drain thread has written everything and ended. Writing tens of thousands of touches takes
// seconds under a sanitizer on a loaded machine; the bound only stops a drain that hangs.
bool drainEnds(TouchOutbox& outbox) {
  return pelk::testing::eventually([&] { return !outbox.draining.load() && outbox.waiting() == 0; },
                                   std::chrono::minutes(5));
}

Hash numbered_hash(uint32_t n) {
  Hash h{};
  for (int i = 0; i < 4; ++i) h[i] = static_cast<uint8_t>(n >> (8 * i));
  h[31] = 0x7c;
  return h;
}

Plain bytes_of(size_t n, uint8_t fill) { return std::make_shared<const Bytes>(n, fill); }

TEST(HotTest, LeastRecentlyUsedGoesFirstAndAHitRefreshesWithoutReplacing) {
  Hot hot;
  hot.set_limit(300);
  Hash a = numbered_hash(1), b = numbered_hash(2), c = numbered_hash(3);
  hot.put(a, bytes_of(100, 'a'));
  hot.put(b, bytes_of(100, 'b'));
  Plain held_b = hot.get(b);
  hot.put(a, bytes_of(100, 'x'));  // refreshes a; its bytes stay
  hot.put(c, bytes_of(150, 'c'));  // 350 > 300: the oldest, b, goes
  EXPECT_FALSE(hot.contains(b));
  ASSERT_TRUE(hot.contains(a));
  EXPECT_EQ(hot.get(a)->front(), 'a');
  EXPECT_EQ(hot.bytes(), 250u);
  ASSERT_NE(held_b, nullptr);
  EXPECT_EQ(held_b->size(), 100u) << "a buffer handed out outlives its entry";

  hot.put(numbered_hash(4), bytes_of(301, 'd'));
  EXPECT_FALSE(hot.contains(numbered_hash(4))) << "larger than the limit: never kept";
  EXPECT_EQ(hot.bytes(), 250u);

  hot.remove(a);
  EXPECT_EQ(hot.bytes(), 150u);
  hot.set_limit(0);
  EXPECT_TRUE(hot.empty());
  hot.put(a, bytes_of(1, 'a'));
  EXPECT_FALSE(hot.contains(a)) << "with a limit of 0 nothing with content is kept";
}

// Blocks a disk holds too are loose: they go together once asked, the others stay; a loose block put
// again as one kept only here stays with them.
TEST(HotTest, LooseEntriesGoTogetherAndTheRestStay) {
  Hot hot;
  hot.set_limit(1000);
  Hash a = numbered_hash(1), b = numbered_hash(2), c = numbered_hash(3), d = numbered_hash(4);
  hot.put(a, bytes_of(100, 'a'), true);
  hot.put(b, bytes_of(100, 'b'));
  hot.put(c, bytes_of(100, 'c'), true);
  hot.put(d, bytes_of(100, 'd'), true);
  hot.put(d, bytes_of(100, 'x'));  // now held only here
  EXPECT_EQ(hot.loose_bytes(), 200u);
  Plain reading = hot.get(a);
  std::vector<Plain> gone = hot.let_loose_go();
  EXPECT_EQ(gone.size(), 2u);
  EXPECT_FALSE(hot.contains(a));
  EXPECT_FALSE(hot.contains(c));
  EXPECT_TRUE(hot.contains(b));
  EXPECT_TRUE(hot.contains(d));
  EXPECT_EQ(hot.bytes(), 200u);
  EXPECT_EQ(hot.loose_bytes(), 0u);
  ASSERT_NE(reading, nullptr);
  EXPECT_EQ(reading->front(), 'a') << "a reader's buffer outlives its entry";
  EXPECT_TRUE(hot.let_loose_go().empty());
}

class TouchesTest : public ::testing::Test {
 protected:
  test::Drive d;
  Cache& c = d.open();
};

// The cache lets the loose blocks go only once the hot set has gone unused for kHotIdle: a read
// or a put in between starts the wait again.
TEST_F(TouchesTest, LooseHotBlocksGoOnlyAfterTheSetHasGoneUnused) {
  Hash a = numbered_hash(1), b = numbered_hash(2);
  c.hot.put(a, bytes_of(10, 'a'), true);
  c.hot.put(b, bytes_of(10, 'b'));
  const auto used = c.hot.last_used();
  EXPECT_TRUE(c.idle_hot_blocks(used + kHotIdle - std::chrono::milliseconds(1)).empty());
  ASSERT_NE(c.hot_get(a), nullptr);
  const auto read = c.hot.last_used();
  ASSERT_GE(read, used);
  EXPECT_TRUE(c.idle_hot_blocks(read + kHotIdle - std::chrono::milliseconds(1)).empty());
  EXPECT_EQ(c.idle_hot_blocks(read + kHotIdle).size(), 1u);
  EXPECT_EQ(c.hot_get(a), nullptr);
  EXPECT_NE(c.hot_get(b), nullptr) << "a block held only in memory stays";
}

TEST_F(TouchesTest, HitsRecordOneTouchPerRunOfTheSameBlock) {
  Hash a = numbered_hash(1), b = numbered_hash(2);
  c.hot.put(a, bytes_of(10, 'a'));
  c.hot.put(b, bytes_of(10, 'b'));
  EXPECT_EQ(c.hot_get(numbered_hash(9)), nullptr);
  EXPECT_TRUE(c.touches.empty()) << "a miss touches nothing";
  ASSERT_NE(c.hot_get(a), nullptr);
  ASSERT_NE(c.hot_get(a), nullptr);
  ASSERT_NE(c.hot_get(b), nullptr);
  ASSERT_NE(c.hot_get(a), nullptr);
  EXPECT_EQ(c.touches, (std::vector<Hash>{a, b, a}));
}

// The drain thread writes handed-off touches through its own connection, in order, and ends when
// it finds nothing more to write.
TEST_F(TouchesTest, TheDrainThreadWritesHandedOffTouchesInOrder) {
  std::vector<test::TestBlock> blocks;
  for (uint32_t i = 0; i < 3; ++i) blocks.push_back(test::make_block(i, 16));
  d.add_file(1, blocks, false, true);
  for (uint32_t i = 0; i < kTouchHandOff - 3; ++i) c.touch(numbered_hash(i));
  for (const auto& b : {blocks[2], blocks[0], blocks[1]}) c.touch(b.hash);
  EXPECT_TRUE(c.touches.empty()) << "the 256th touch hands the list off";

  ASSERT_TRUE(drainEnds(*c.outbox)) << "the drain thread did not finish";
  auto stamp = [&](const Hash& h) {
    return test::sql_int(c.index, "SELECT last_used FROM objects WHERE hash = " + test::blob(h));
  };
  EXPECT_GT(stamp(blocks[2].hash), 0);
  EXPECT_LT(stamp(blocks[2].hash), stamp(blocks[0].hash));
  EXPECT_LT(stamp(blocks[0].hash), stamp(blocks[1].hash));
}

// A drain thread stuck on the index's write lock holds the batch it took; hand-offs meanwhile start
// no other thread, and the outbox keeps the newest 49,152 of what came after. Once the lock is let
// go the drain writes what was kept and ends.
TEST_F(TouchesTest, ADrainBlockedOnTheIndexKeepsTheNewestTouches) {
  auto hash_of = [](uint32_t i) {
    Hash h{};
    for (int b = 0; b < 4; ++b) h[31 - b] = static_cast<uint8_t>(i >> (8 * b));
    return h;
  };
  const uint32_t first = kTouchHandOff, later = 65537;
  test::sql(c.index, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
                         std::to_string(first + later) +
                         ") INSERT INTO objects (hash, len, resident, last_used) SELECT unhex(printf('%064X', i)), 1, "
                         "1, 0 FROM n");
  auto other = index::open_connection(c.index_path());
  ASSERT_TRUE(other.ok());
  ASSERT_TRUE(other->exec("BEGIN IMMEDIATE").ok());

  for (uint32_t i = 0; i < first; ++i) c.touch(hash_of(i));
  ASSERT_TRUE(pelk::testing::eventually([&] { return c.outbox->waiting() == 0; })) << "the drain thread took its first batch";
  ASSERT_TRUE(c.outbox->draining.load());

  pelk::testing::StderrCapture cap;
  for (uint32_t i = first; i < first + later; ++i) c.touch(hash_of(i));
  c.hand_off_touches();
  EXPECT_EQ(c.outbox->dropped.load(), 16385u);
  EXPECT_EQ(c.outbox->waiting(), kTouchesKept);
  EXPECT_EQ(cap.count("so 16385 of the oldest were dropped (16385 in all)"), 1u);

  ASSERT_TRUE(other->exec("ROLLBACK").ok());
  ASSERT_TRUE(drainEnds(*c.outbox)) << "the drain thread did not finish";
  auto stamp = [&](uint32_t i) {
    return test::sql_int(c.index, "SELECT last_used FROM objects WHERE hash = " + test::blob(hash_of(i)));
  };
  EXPECT_GT(stamp(0), 0) << "the batch the drain held was written";
  EXPECT_EQ(stamp(first), 0) << "a dropped touch was never written";
  EXPECT_EQ(stamp(first + later - kTouchesKept - 1), 0);
  EXPECT_GT(stamp(first + later - kTouchesKept), stamp(0));
  EXPECT_GT(stamp(first + later - 1), stamp(first + later - kTouchesKept));
}

// While another connection holds the index's write lock, touches stay in the cache: a failed
// flush loses none, and the newest stamp is still answered with the touches cut back to their cap.
TEST_F(TouchesTest, ABusyIndexKeepsTouchesInTheCache) {
  auto other = index::open_connection(c.index_path());
  ASSERT_TRUE(other.ok());
  ASSERT_TRUE(other->exec("BEGIN IMMEDIATE").ok());

  c.touches = {numbered_hash(1), numbered_hash(2)};
  {
    index::WriteWait budget(std::chrono::milliseconds(5));
    auto flushed = c.flush_touches();
    ASSERT_FALSE(flushed.ok());
  }
  EXPECT_EQ(c.touches, (std::vector<Hash>{numbered_hash(1), numbered_hash(2)}));

  for (uint32_t i = 2; i < 65537; ++i) c.touches.push_back(numbered_hash(i));
  pelk::testing::StderrCapture cap;
  auto newest = c.newest_use();
  ASSERT_TRUE(newest.ok()) << newest.error().text();
  EXPECT_EQ(c.touches.size(), kTouchesKept);
  EXPECT_EQ(c.touches.back(), numbered_hash(65536));
  EXPECT_EQ(c.touches_dropped, 16385u);
  EXPECT_TRUE(c.hold_said);
  EXPECT_EQ(cap.count("another connection holds the index's write lock"), 1u);
  EXPECT_EQ(cap.count("pelkos-core: cache: the index's write lock has been held for a long time, so 16385 of the "
                      "oldest recency touches were dropped (16385 in all)"),
            1u);

  ASSERT_TRUE(other->exec("COMMIT").ok());
  c.touches.push_back(numbered_hash(1));
  ASSERT_TRUE(c.newest_use().ok());
  EXPECT_TRUE(c.touches.empty());
  EXPECT_FALSE(c.hold_said) << "a flush that gets through ends the hold episode";

  // The next hold is a new episode and is said again.
  ASSERT_TRUE(other->exec("BEGIN IMMEDIATE").ok());
  c.touches.push_back(numbered_hash(2));
  ASSERT_TRUE(c.newest_use().ok());
  EXPECT_EQ(cap.count("another connection holds the index's write lock"), 2u);
  ASSERT_TRUE(other->exec("COMMIT").ok());
}

// Eviction writes touches on a connection of its own without the cache lock: while that write
// waits for the index, readers go on taking the lock and recording touches.
TEST_F(TouchesTest, UnlockedWritesLetReadersTakeTheCacheLock) {
  std::vector<test::TestBlock> blocks{test::make_block(1, 8), test::make_block(2, 8)};
  d.add_file(1, blocks, false, true);
  auto evictor = index::Index::open(c.index_path());
  ASSERT_TRUE(evictor.ok());
  auto other = index::open_connection(c.index_path());
  ASSERT_TRUE(other.ok());
  ASSERT_TRUE(other->exec("BEGIN IMMEDIATE").ok());
  c.touches = {blocks[0].hash};

  CacheResult<void> written;
  std::thread writer([&] { written = write_touches_unlocked(c, *evictor); });
  ASSERT_TRUE(pelk::testing::eventually([&] {
    std::lock_guard<std::mutex> hold(c.mu);
    return c.touches.empty();
  }));
  {
    std::unique_lock<std::mutex> hold(c.mu, std::try_to_lock);
    ASSERT_TRUE(hold.owns_lock()) << "the write holds the cache lock";
    c.touches.push_back(blocks[1].hash);
  }
  ASSERT_TRUE(other->exec("ROLLBACK").ok());
  writer.join();
  ASSERT_TRUE(written.ok()) << written.error().text();
  EXPECT_GT(test::sql_int(c.index, "SELECT last_used FROM objects WHERE hash = " + test::blob(blocks[0].hash)), 0);
  EXPECT_EQ(c.touches, (std::vector<Hash>{blocks[1].hash})) << "a touch recorded meanwhile waits for its own write";
}

}  // namespace
}  // namespace pelk::cache
