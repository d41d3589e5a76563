/*
 * Exercises batched eviction against a real index and real files: making room, clearing the cache
 * and releasing a file's blocks. Evictions run over a second index connection, apart from the
 * cache's own. The concurrent tests hold either the index's write lock or the block folder's lock,
 * which stops an eviction at a known step; they then change a lease, a stamp or a resident mark
 * and let it go on. Results are checked in the returned counts, the index, the files and the
 * cache's resident count.
 */
#include "daemon/core/cache/evict.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "daemon/core/cache/test_cache.h"
#include "testing/log_capture.h"

namespace pelk::cache {
namespace {

using test::BlockIs;
using test::Drive;
using test::has_file;
using test::numbered;
using test::resident_block;

// Opens the same database file again. SQLite's write lock works between connections, so one
// connection can hold up an eviction that writes through another.
index::Index second_connection(const Drive& d) {
  auto idx = index::Index::open(platform::join(d.root, "index.sqlite"));
  EXPECT_TRUE(idx.ok()) << (idx ? "" : idx.error().display());
  return std::move(idx).value();
}

// Places count blocks of len bytes, numbered from first, and returns them in the form evict_room
// takes. Block n is given n + 1, so the values rise with the number and start above zero.
std::vector<index::HashLen> clean_blocks(Drive& d, uint32_t first, uint32_t count, uint32_t len) {
  std::vector<index::HashLen> out;
  for (uint32_t n = first; n < first + count; ++n) {
    resident_block(d, numbered(n), len, n + 1);
    out.push_back(index::HashLen{numbered(n), len});
  }
  return out;
}

// Until the eviction running on another thread has taken its chunk out of the cache lock.
void wait_for_a_batch_in_flight(Cache& c) {
  while (c.batches_in_flight->load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The 130 evicted blocks of 10 bytes make 1300. The unsent block is offered as well but refused by
// the index, so it is missing from the counts and its 10 bytes are all that stays resident.
TEST(Evict, ChunksSettleResidentAndRemoveFilesOffTheLock) {
  Drive d;
  Cache& c = d.open();
  auto blocks = clean_blocks(d, 0, 130, 10);
  resident_block(d, numbered(500), 10, 600, BlockIs::Unsent);
  blocks.push_back(index::HashLen{numbered(500), 10});
  ASSERT_TRUE(c.resync_resident().ok());
  // A copy in memory as well, to show that eviction drops it along with the file.
  c.hot.put(numbered(3), Bytes(10, 3));
  index::Index idx = second_connection(d);

  auto counts = evict_room(c, idx, blocks);
  ASSERT_TRUE(counts.ok()) << counts.error().text();
  EXPECT_EQ(*counts, (EvictCounts{130, 1300, 0}));
  for (uint32_t n = 0; n < 130; ++n) {
    EXPECT_FALSE(has_file(d, numbered(n))) << n;
    EXPECT_FALSE(d.resident_in_index(numbered(n))) << n;
  }
  EXPECT_TRUE(has_file(d, numbered(500))) << "the index keeps an unsent block";
  EXPECT_FALSE(c.hot.contains(numbered(3)));
  EXPECT_EQ(c.resident, 10u);
  // By the time evict_room returns, no batch is open and no file is left waiting to be removed, so
  // the file checks above need no waiting.
  EXPECT_EQ(c.batches_in_flight->load(), 0u);
  EXPECT_TRUE(c.pending_unlinks.empty());
}

// A reader's lease keeps a block out of a batch; one taken after the block was picked cannot save
// its resident mark, but keeps its file until the read is done.
TEST(Evict, LeasedBlocksKeepTheirFiles) {
  Drive d;
  Cache& c = d.open();
  auto blocks = clean_blocks(d, 0, 3, 10);
  ASSERT_TRUE(c.resync_resident().ok());
  Hash before = numbered(0), meanwhile = numbered(1), free = numbered(2);
  c.lease({before});
  index::Index idx = second_connection(d);

  // Another connection holds the index's write lock, so the batch waits in its index write after
  // it has picked its blocks.
  index::Index writer = second_connection(d);
  // BEGIN IMMEDIATE takes the write lock at once; a plain BEGIN would not take it until the first
  // write.
  ASSERT_TRUE(writer.conn().exec("BEGIN IMMEDIATE").ok());
  CacheResult<uint64_t> dropped = uint64_t{0};
  std::thread evicting([&] { dropped = drop_clean_unlocked(c, idx, blocks); });
  // The second lease must come after the pick. Taken earlier, it would keep the block out of the
  // batch, as the first one does.
  wait_for_a_batch_in_flight(c);
  {
    // The mutex is free here because the batch waits on the index without it. If the batch kept
    // it, this line would block and the COMMIT below would not be reached.
    std::lock_guard<std::mutex> hold(c.mu);
    c.lease({meanwhile});
  }
  ASSERT_TRUE(writer.conn().exec("COMMIT").ok());
  evicting.join();

  ASSERT_TRUE(dropped.ok()) << dropped.error().text();
  // Two blocks of 10 bytes: the one leased meanwhile counts as dropped although its file is still
  // there.
  EXPECT_EQ(*dropped, 20u);
  EXPECT_TRUE(d.resident_in_index(before));
  EXPECT_TRUE(has_file(d, before));
  EXPECT_FALSE(d.resident_in_index(meanwhile));
  EXPECT_TRUE(has_file(d, meanwhile));
  EXPECT_FALSE(has_file(d, free));
  EXPECT_EQ(c.resident, 10u);
}

// The unlinker asks the index again before it removes a file: a block admitted anew after its
// eviction keeps the file it was admitted with.
TEST(Evict, ABlockAdmittedAgainBeforeItsUnlinkKeepsItsFile) {
  // The order makes the race certain: hold the folder lock, evict both blocks, mark one resident
  // again, then release. The unlinker can reach the files only after the index has changed.
  Drive d;
  Cache& c = d.open();
  auto blocks = clean_blocks(d, 0, 2, 10);
  ASSERT_TRUE(c.resync_resident().ok());
  index::Index idx = second_connection(d);
  std::vector<Picked> picked;
  for (const auto& b : blocks) picked.push_back(Picked{b.hash, b.len, std::nullopt});
  {
    // Lives in its own scope so that it is destroyed before the file checks, which rely on its
    // removals being finished by then.
    Unlinker unlinker(d.root, true, nullptr);
    ASSERT_TRUE(unlinker.threaded());
    // The folder's lock is held here, so the unlinker's run waits for it.
    auto held = in_turn(d.root, true);
    ASSERT_TRUE(held.ok());
    auto counts = evict_picked_into(c, idx, picked, std::nullopt, index::kDefaultWriteBudget, unlinker);
    ASSERT_TRUE(counts.ok()) << counts.error().text();
    // Both blocks count as evicted while their files still wait for the folder lock.
    EXPECT_EQ(counts->blocks, 2u);
    // Plays the part of a new admission by setting the resident mark directly; it must come before
    // the release below.
    test::sql(idx, "UPDATE objects SET resident = 1 WHERE hash = " + test::blob(numbered(0)));
    held->release();
  }
  EXPECT_TRUE(has_file(d, numbered(0)));
  EXPECT_FALSE(has_file(d, numbered(1)));
}

// Block two is resident in the index but has no file here, so with the storage disk away its 30
// bytes are reported as skipped and its mark stays. Block one has its file here and goes as usual,
// giving 1 block, 10 bytes and 30 skipped.
TEST(Evict, WithTheStorageDiskAwayABlockWithoutAFileHereIsSkipped) {
  Drive d;
  Cache& c = d.open();
  resident_block(d, numbered(1), 10, 1);
  resident_block(d, numbered(2), 30, 2, BlockIs::Clean, /*with_file=*/false);
  ASSERT_TRUE(c.resync_resident().ok());
  c.stores.disk_away = true;
  index::Index idx = second_connection(d);
  Unlinker unlinker;
  auto counts = evict_picked_into(c, idx, {Picked{numbered(1), 10, {}}, Picked{numbered(2), 30, {}}}, std::nullopt,
                                  index::kShortWriteBudget, unlinker);
  ASSERT_TRUE(counts.ok()) << counts.error().text();
  EXPECT_EQ(*counts, (EvictCounts{1, 10, 30}));
  EXPECT_TRUE(d.resident_in_index(numbered(2)));
  EXPECT_FALSE(has_file(d, numbered(1)));
}

// Evicted are 300 blocks of 10 bytes and two of 7, so 302 blocks and 3014 bytes. The unsent 100
// and pinned 200 stay and are reported by reason.
TEST(Evict, ClearingTakesEveryReclaimableAndPrefetchedBlockAndCountsWhatStays) {
  struct Case {
    const char* what;
    bool disk_away;
  };
  for (const Case& k : {Case{"the storage disk usable", false}, Case{"the storage disk away", true}}) {
    SCOPED_TRACE(k.what);
    Drive d;
    Cache& c = d.open();
    clean_blocks(d, 0, 300, 10);  // more than one page of the eviction order
    resident_block(d, numbered(400), 7, -1);
    resident_block(d, numbered(401), 7, -2);
    resident_block(d, numbered(500), 100, 1000, BlockIs::Unsent);
    resident_block(d, numbered(501), 200, 1001, BlockIs::Pinned);
    ASSERT_TRUE(c.resync_resident().ok());
    // Added after the resync, which would otherwise bring the count back to the index's figure.
    c.resident += 50;  // bytes this cache counts beyond the index's rows
    c.stores.disk_away = k.disk_away;
    index::Index idx = second_connection(d);
    auto progress = std::make_shared<std::atomic<uint64_t>>(0);

    auto report = clear_unlocked_counting(c, idx, progress);
    ASSERT_TRUE(report.ok()) << report.error().text();
    EXPECT_EQ(report->blocks, 302u);
    EXPECT_EQ(report->bytes, 3014u);
    EXPECT_EQ(progress->load(), 3014u);
    EXPECT_EQ(report->unshipped, 100u);
    EXPECT_EQ(report->pinned, 200u);
    // With the disk away this is the remainder: 350 still resident less 100 unshipped and 200
    // pinned leaves the 50 added above. With the disk usable those 50 do not show up here.
    EXPECT_EQ(report->other, k.disk_away ? 50u : 0u);
    for (uint32_t n : {0u, 150u, 299u, 400u, 401u}) EXPECT_FALSE(has_file(d, numbered(n))) << n;
    EXPECT_TRUE(has_file(d, numbered(500)));
    EXPECT_TRUE(has_file(d, numbered(501)));
    // 3000 + 14 + 300 + 50 = 3364 before, less the 3014 evicted.
    EXPECT_EQ(c.resident, 350u);
  }
}

// Clearing picks each block with the stamp it saw; a block read after it was picked keeps its
// place in the cache.
TEST(Evict, ABlockReadWhileTheClearRunsStays) {
  Drive d;
  Cache& c = d.open();
  clean_blocks(d, 0, 3, 10);
  ASSERT_TRUE(c.resync_resident().ok());
  index::Index idx = second_connection(d);
  index::Index writer = second_connection(d);
  ASSERT_TRUE(writer.conn().exec("BEGIN IMMEDIATE").ok());
  CacheResult<ClearReport> report = ClearReport{};
  std::thread clearing([&] { report = clear_unlocked_counting(c, idx, nullptr); });
  // The clear must already have noted the block's old stamp. If the update came first, it would
  // pick the block with 100 as the expected stamp and evict it.
  wait_for_a_batch_in_flight(c);
  // Goes through the connection that holds the write lock, since another one would have to wait
  // for it. The new stamp becomes visible to the eviction with the COMMIT.
  test::sql(writer, "UPDATE objects SET last_used = 100 WHERE hash = " + test::blob(numbered(1)));
  ASSERT_TRUE(writer.conn().exec("COMMIT").ok());
  clearing.join();
  ASSERT_TRUE(report.ok()) << report.error().text();
  EXPECT_EQ(report->blocks, 2u);
  EXPECT_TRUE(d.resident_in_index(numbered(1)));
  EXPECT_TRUE(has_file(d, numbered(1)));
  EXPECT_FALSE(has_file(d, numbered(0)));
  EXPECT_FALSE(has_file(d, numbered(2)));
}

// Both blocks are pinned, 40 + 60 = 100 bytes. With the pin counting, all 100 are reported as
// pinned and stay; with it exempt, the same 100 move to the evicted bytes and resident falls to 0.
TEST(Evict, ReleasingAFileTakesItsBlocksOnlyWhenItsOwnPinIsExempt) {
  for (bool exempt : {false, true}) {
    SCOPED_TRACE(exempt ? "its own pin exempt" : "its own pin counting");
    Drive d;
    Cache& c = d.open();
    resident_block(d, numbered(1), 40, 1, BlockIs::Pinned);
    resident_block(d, numbered(2), 60, 2, BlockIs::Pinned);
    ASSERT_TRUE(c.resync_resident().ok());
    index::Index idx = second_connection(d);
    auto report = release_unlocked_counting(c, idx, 901, exempt, nullptr);
    ASSERT_TRUE(report.ok()) << report.error().text();
    EXPECT_EQ(report->blocks, exempt ? 2u : 0u);
    EXPECT_EQ(report->bytes, exempt ? 100u : 0u);
    EXPECT_EQ(report->pinned, exempt ? 0u : 100u);
    EXPECT_EQ(has_file(d, numbered(1)), !exempt);
    EXPECT_EQ(c.resident, exempt ? 0u : 100u);
  }
}

}  // namespace
}  // namespace pelk::cache
