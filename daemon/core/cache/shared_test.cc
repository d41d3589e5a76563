// The shared cache budget over real drive caches: real index files, blocks evicted across drives
// least recently used first.
#include "daemon/core/cache/shared.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "daemon/core/cache/test_cache.h"
#include "platform/files.h"
#include "testing/log_capture.h"

namespace pelk::cache::shared {
namespace {

using namespace std::chrono_literals;
using test::sql;
using test::sql_int;
constexpr uint64_t kMiB = 1'048'576;

// `count` resident blocks of one MiB mapped by no file, uploaded unless `unsent`, stamps from `first_stamp`, without files;
// `tag` keeps their hashes apart.
void plain_blocks(index::Index& idx, uint8_t tag, uint32_t count, int64_t first_stamp, bool unsent = false) {
  // Yields i from 0 to count - 1. The first row comes before the test on count, so count must be
  // at least 1.
  const std::string rows = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
                           std::to_string(count) + ") ";
  // The tag's 2 hex digits, 54 zeros and 8 digits of i make 64, a 32-byte hash: tag 0xC2 with i =
  // 5 begins with C2 and ends with 00000005.
  const std::string hash = "unhex(printf('%02X', " + std::to_string(tag) + ") || '" + std::string(54, '0') +
                           "' || printf('%08X', i))";
  sql(idx, rows + "INSERT INTO objects (hash, len, resident, last_used, dirty_seq) SELECT " + hash + ", " + std::to_string(kMiB) +
               ", 1, " + std::to_string(first_stamp) + " + i, " + (unsent ? "1" : "NULL") + " FROM n");
  if (!unsent)  // uploaded: the object store holds a copy, so this Mac's may go
    sql(idx, rows + "INSERT INTO locations (hash, okey, offset, sealed_len) SELECT " + hash + ", 'c/s/p/pack', i * " +
                 std::to_string(kMiB + 28) + ", " + std::to_string(kMiB + 28) + " FROM n");
}

// Picks blocks by the first byte of their hash, where plain_blocks puts the tag.
int64_t resident_of_tag(index::Index& idx, uint8_t tag) {
  return sql_int(idx, "SELECT count(*) FROM objects WHERE resident = 1 AND substr(hex(hash), 1, 2) = printf('%02X', " +
                          std::to_string(tag) + ")");
}

// Stamps rise with i, so the lowest one left shows how far coldest-first eviction has come.
int64_t lowest_resident_stamp(index::Index& idx, uint8_t tag) {
  return sql_int(idx, "SELECT min(last_used) FROM objects WHERE resident = 1 AND substr(hex(hash), 1, 2) = printf('%02X', " +
                          std::to_string(tag) + ")");
}

// The rows were written by SQL behind the cache's back, so it is opened anew to count them before
// it is shared. The drive's own pointer is left empty.
std::shared_ptr<Cache> reopen(test::Drive& d) {
  d.cache.reset();
  d.open();
  return std::shared_ptr<Cache>(std::move(d.cache));
}

// A and B hold 1536 and 1537 reclaimable MiB against 1024, an excess of 2049. A gives its 1536
// first, and B gives the other 513: its one old block and the 512 coldest of 0xB2.
TEST(SharedBudget, TwoDrivesOverTheBudgetFitInOnePassColdestFirst) {
  test::Drive a("pelk-shared-a"), b("pelk-shared-b");
  a.open();
  plain_blocks(a.cache->index, 0xA1, 1536, 1);          // 1.5 GiB, used before anyone watched
  plain_blocks(a.cache->index, 0xA2, 64, 2000, true);   // owed to the object store
  test::pinned_filler(a, 64, 3000, kMiB);               // kept offline
  auto cache_a = reopen(a);
  b.open();
  plain_blocks(b.cache->index, 0xB1, 1, 1);
  auto cache_b = reopen(b);

  const uint64_t budget = 1024 * kMiB;
  Shared shared(budget);
  const auto t0 = std::chrono::steady_clock::now();
  // This pass also gives B's clock its first mark, 1, with no instant, so the marks of the next
  // pass get a time.
  EXPECT_EQ(shared.balance_at({{"b", cache_b}}, t0).evicted, 0u) << "one MiB fits";
  // Drive B is used while it is watched: its blocks are newer than its first mark.
  {
    std::lock_guard lock(cache_b->mu);
    plain_blocks(cache_b->index, 0xB2, 1536, 100);
    // The cache is already shared and cannot be reopened, so its resident figure is brought up to
    // date in place.
    ASSERT_TRUE(cache_b->resync_resident().ok());
  }

  pelk::testing::StderrCapture capture;
  const auto began = std::chrono::steady_clock::now();
  // Both fronts were used at an unknown time, so the tie falls to the newest marks: A's has no
  // instant and B's was seen at this pass, which puts A first.
  const Pass pass = shared.balance_at({{"a", cache_a}, {"b", cache_b}}, t0 + 10s);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf("shared budget: %llu MB over, %llu MB evicted in one pass of %.3f s\n",
              static_cast<unsigned long long>((pass.total - budget) >> 20),
              static_cast<unsigned long long>(pass.evicted >> 20), took);

  // A's 64 unsent and 64 pinned blocks are left out of the total.
  EXPECT_EQ(pass.total, (1536 + 1 + 1536) * kMiB);
  EXPECT_GE(pass.evicted, pass.total - budget);
  EXPECT_LT(pass.evicted, pass.total - budget + 64 * kMiB) << "at most one shed past the excess";
  EXPECT_FALSE(shared.warned());
  EXPECT_EQ(capture.count("nothing more may be evicted"), 0u) << capture.text();
  {
    std::lock_guard lock(cache_a->mu);
    EXPECT_EQ(resident_of_tag(cache_a->index, 0xA1), 0) << "the never-observed drive gave all it could first";
    EXPECT_EQ(resident_of_tag(cache_a->index, 0xA2), 64) << "unsent blocks stay";
    EXPECT_EQ(sql_int(cache_a->index, "SELECT count(*) FROM objects o JOIN blocks b ON b.hash = o.hash "
                                      "WHERE b.file_id = 901 AND o.resident = 1"),
              64)
        << "pinned blocks stay";
  }
  {
    std::lock_guard lock(cache_b->mu);
    const int64_t left = resident_of_tag(cache_b->index, 0xB2);
    EXPECT_LT(left, 1536);
    EXPECT_GT(left, 1000);
    // Holds only if the evicted stamps are one unbroken run from 100: with 1024 left, 512 went and
    // the lowest is 612.
    EXPECT_EQ(lowest_resident_stamp(cache_b->index, 0xB2), 100 + (1536 - left)) << "B's coldest went first";
    // The 128 MiB taken off are A's unsent and pinned blocks, which do not count against the
    // budget.
    EXPECT_LE(cache_b->resident + cache_a->resident - 128 * kMiB, budget + kMiB);
  }
}

// The same drive is over 4 MiB in both halves by resident bytes, but only in the second by
// reclaimable ones.
TEST(SharedBudget, NothingLeftToEvictIsSaidOnceUntilAPassFits) {
  test::Drive a("pelk-shared-c");
  a.open();
  plain_blocks(a.cache->index, 0xC1, 8, 1, true);
  auto cache = reopen(a);
  Shared shared(4 * kMiB);
  pelk::testing::StderrCapture capture;
  const auto t0 = std::chrono::steady_clock::now();
  // The 8 unsent MiB exceed the budget in the first rough sum; the count of unreclaimable bytes
  // then brings the total to 0, so the pass fits.
  for (int i = 0; i < 3; ++i) (void)shared.balance_at({{"c", cache}}, t0 + i * 1s);
  EXPECT_EQ(capture.count("pelkos-core: shared cache: the drives' cache is "), 0u)
      << "unsent bytes are not reclaimable, so nothing is over: " << capture.text();

  // Reclaimable blocks a read holds cannot go: the pass does not fit, and says so once.
  {
    std::lock_guard lock(cache->mu);
    plain_blocks(cache->index, 0xC2, 8, 50);
    ASSERT_TRUE(cache->resync_resident().ok());
    std::vector<Hash> all;
    for (uint32_t i = 0; i < 8; ++i) {
      Hash h{};
      h[0] = 0xC2;
      // One byte is enough for i below 8; the bytes between stay zero.
      h[31] = static_cast<uint8_t>(i);  // as plain_blocks makes them
      all.push_back(h);
    }
    cache->lease(all);
  }
  // Each pass lists the leased blocks, shed skips all of them and frees 0, and the drive leaves
  // the ranking with the total still over.
  for (int i = 3; i < 6; ++i) (void)shared.balance_at({{"c", cache}}, t0 + i * 1s);
  EXPECT_EQ(capture.count("MB limit and nothing more may be evicted now (read-ahead, or blocks a read is using); "
                          "nothing pinned or unsent is touched, and the next pass tries again"),
            1u)
      << capture.text();
  EXPECT_TRUE(shared.warned());
}

// B comes first in the list, so A is reached only if the failure does not end the pass. B's bytes
// then drop out of the total, leaving A's 16 MiB against 8.
TEST(SharedBudget, ADriveWhoseIndexWillNotOpenIsLeftOutAndTheOthersBalance) {
  test::Drive a("pelk-shared-d"), b("pelk-shared-e");
  a.open();
  plain_blocks(a.cache->index, 0xD1, 16, 1);
  auto cache_a = reopen(a);
  b.open();
  plain_blocks(b.cache->index, 0xE1, 16, 1);
  auto cache_b = reopen(b);
  {
    std::lock_guard lock(cache_b->mu);
    // Only the path is changed: the cache's own open index still answers, so B is measured and
    // fails later, when its reader is opened.
    cache_b->root = b.root + "/missing";  // the worker's own connection cannot be opened there
  }
  pelk::testing::StderrCapture capture;
  Shared shared(8 * kMiB);
  const Pass pass = shared.balance_at({{"b", cache_b}, {"a", cache_a}}, std::chrono::steady_clock::now());
  EXPECT_EQ(capture.count("pelkos-core: shared cache: drive b's index could not be read off the lock, so it gives no "
                          "room this pass: "),
            1u)
      << capture.text();
  EXPECT_GE(pass.evicted, 8 * kMiB);
  std::lock_guard lock(cache_a->mu);
  EXPECT_LE(resident_of_tag(cache_a->index, 0xD1), 8);
}

// The budget of 1 TiB sends the pass down its early return, where own limits are still applied: 20
// MiB against 8 evicts stamps 1 to 12 and leaves 13 as the lowest.
TEST(SharedBudget, UnderTheBudgetADriveIsStillHeldToItsOwnLimit) {
  test::Drive a("pelk-shared-f");
  a.open(8 * kMiB);
  plain_blocks(a.cache->index, 0xF1, 20, 1);
  a.cache.reset();
  a.open(8 * kMiB);
  auto cache = std::shared_ptr<Cache>(std::move(a.cache));
  Shared shared(1ull << 40);
  const Pass pass = shared.balance_at({{"f", cache}}, std::chrono::steady_clock::now());
  EXPECT_EQ(pass.evicted, 12 * kMiB);
  std::lock_guard lock(cache->mu);
  EXPECT_EQ(resident_of_tag(cache->index, 0xF1), 8);
  EXPECT_EQ(lowest_resident_stamp(cache->index, 0xF1), 13);
}

// A drive at rest: once a pass has read its newest use, the passes after it ask the cache's index
// only where it stands, and a use another connection writes then is seen at the next pass, stamped
// with that pass's time.
TEST(SharedBudget, PassesAtRestAskTheIndexOnlyWhereItStandsUntilItMoves) {
  test::Drive a("pelk-shared-g");
  a.open();
  plain_blocks(a.cache->index, 0x61, 4, 10);
  auto cache = reopen(a);
  Shared shared(1ull << 40);
  const auto t0 = std::chrono::steady_clock::now();
  (void)shared.balance_at({{"g", cache}}, t0);
  ASSERT_EQ(shared.entries().at("g").clock.pairs.back().mark, 13u);

  std::vector<std::string> asked;
  auto watch = [&] {
    // Traces the cache's own connection; statements on the separate reader would not show up here.
    sqlite3_trace_v2(
        cache->index.conn().raw(), SQLITE_TRACE_STMT,
        [](unsigned, void* texts, void* stmt, void*) {
          const std::string text = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
          if (!text.starts_with("PRAGMA")) static_cast<std::vector<std::string>*>(texts)->push_back(text);
          return 0;
        },
        &asked);
  };
  {
    std::lock_guard lock(cache->mu);
    watch();
  }
  for (int i = 1; i <= 3; ++i) (void)shared.balance_at({{"g", cache}}, t0 + i * 1s);
  EXPECT_TRUE(asked.empty()) << "a pass at rest asked: " << asked.front();

  // A second connection makes the change, so the cache can learn of it only from the index's
  // stamp.
  auto other = index::Index::open(platform::join(a.root, "index.sqlite"));
  ASSERT_TRUE(other.ok()) << other.error().display();
  // Lifts the coldest row above the others, moving the newest use from 13 to 40.
  sql(*other, "UPDATE objects SET last_used = 40 WHERE last_used = 10");
  (void)shared.balance_at({{"g", cache}}, t0 + 4s);
  {
    std::lock_guard lock(cache->mu);
    // Tracing must stop before the test ends: asked is destroyed before the cache, and a statement
    // run while the cache closes would write into a dead vector.
    sqlite3_trace_v2(cache->index.conn().raw(), 0, nullptr, nullptr);
  }
  EXPECT_FALSE(asked.empty());
  const Clock& clock = shared.entries().at("g").clock;
  EXPECT_EQ(clock.pairs.back().mark, 40u);
  EXPECT_EQ(clock.pairs.back().seen_at, t0 + 4s);
}

TEST(SharedBudget, ClockAnswersWhenAUseWasFirstSeen) {
  Clock c;
  const auto t0 = std::chrono::steady_clock::now();
  c.advance(10, t0);
  // A repeated mark adds no pair and no time, which is why the size below is 3.
  c.advance(10, t0 + 1s);
  c.advance(20, t0 + 2s);
  c.advance(30, t0 + 3s);
  ASSERT_EQ(c.pairs.size(), 3u);
  const auto later = t0 + 9s;
  EXPECT_EQ(c.when(5, later), std::nullopt) << "used before the first mark: never seen";
  EXPECT_EQ(c.when(10, later), std::nullopt);
  EXPECT_EQ(c.when(11, later), t0 + 2s);
  EXPECT_EQ(c.when(30, later), t0 + 3s);
  EXPECT_EQ(c.when(31, later), later);
  // Marks 31 to 5030 bring the pairs to 5003, so the oldest 907 are dropped.
  for (uint64_t m = 31; m < 31 + 5000; ++m) c.advance(m, t0 + 4s);
  EXPECT_EQ(c.pairs.size(), 4096u);
}

}  // namespace
}  // namespace pelk::cache::shared
