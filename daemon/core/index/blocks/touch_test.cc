#include <gtest/gtest.h>

#include <map>
#include <random>

#include "daemon/core/index/blocks/blocks_test_support.h"
#include "daemon/core/index/blocks/object_tests.h"

namespace pelk::index::test {
namespace {

// Every object's stamp, and the high-water mark.
std::map<std::string, int64_t> stamps(sql::Conn& c) {
  std::map<std::string, int64_t> out;
  auto s = c.prepare("SELECT hex(hash), last_used FROM objects");
  EXPECT_TRUE(s.ok());
  while (s->step().value()) out[s->text(0)] = s->int64(1);
  out["hw"] = int_of(c, "SELECT hw FROM used_high WHERE only = 0");
  return out;
}

// One statement per hash, each computing the newest stamp itself: what a batch must amount to.
void touch_one_by_one(sql::Conn& c, const std::vector<Hash>& hashes) {
  exec(c, "BEGIN IMMEDIATE");
  for (const Hash& x : hashes) {
    ASSERT_TRUE(c.run(std::string("UPDATE objects SET last_used = ") + kNewestStamp + " WHERE hash = ?1",
                      sql::Blob{x})
                    .ok());
  }
  exec(c, "COMMIT");
}

// Two indexes with the same random objects; batches of random hashes (repeats and unknown ones
// among them) go to one as a touch and to the other one statement at a time. Objects are deleted
// now and then so the high-water mark climbs above the greatest stamp, and evictions with the
// stamps seen before each batch (stale for every block the batch touched) must answer alike.
TEST(Touch, BatchesGiveTheStampsOneStatementPerHashWould) {
  Drive batched_drive, oracle_drive;
  Index batched = batched_drive.open(), oracle = oracle_drive.open();
  std::mt19937 rng(20261215);
  constexpr uint32_t kObjects = 60, kUnknown = 15;
  for (Index* ix : {&batched, &oracle}) {
    std::mt19937 same(7);
    for (uint32_t n = 1; n <= kObjects; ++n) {
      object(ix->conn(), n, 10, same() % 2 == 0, static_cast<int64_t>(same() % 200) - 50);
      if (same() % 2 == 0) located(ix->conn(), n);
    }
  }
  ASSERT_EQ(stamps(batched.conn()), stamps(oracle.conn()));
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<Hash> batch;
    size_t size = 1 + rng() % 25;
    bool all_known = round % 3 == 0;
    for (size_t i = 0; i < size; ++i) batch.push_back(h(1 + rng() % (all_known ? kObjects : kObjects + kUnknown)));
    if (round % 5 == 0) batch.push_back(batch.front());  // the same block used again later
    std::vector<EvictEntry> stale;
    for (int i = 0; i < 4; ++i) {
      uint32_t n = 1 + rng() % kObjects;
      auto seen = oracle.conn().query_int("SELECT last_used FROM objects WHERE hash = ?1", sql::Blob{h(n)});
      ASSERT_TRUE(seen.ok());
      stale.push_back(EvictEntry{h(n), *seen});
    }
    ASSERT_TRUE(batched.touch(batch).ok());
    touch_one_by_one(oracle.conn(), batch);
    ASSERT_EQ(stamps(batched.conn()), stamps(oracle.conn()));
    auto evicted = batched.evict_each(stale, std::nullopt);
    auto expected = oracle.evict_each(stale, std::nullopt);
    ASSERT_TRUE(evicted.ok() && expected.ok());
    EXPECT_EQ(*evicted, *expected);
    if (round % 7 == 6) {
      // Deleting the newest object gives its stamp up to the high-water mark.
      for (Index* ix : {&batched, &oracle}) {
        exec(ix->conn(), "DELETE FROM locations WHERE hash = (SELECT hash FROM objects ORDER BY last_used DESC LIMIT 1)");
        exec(ix->conn(), "DELETE FROM objects WHERE hash = (SELECT hash FROM objects ORDER BY last_used DESC LIMIT 1)");
      }
      ASSERT_EQ(stamps(batched.conn()), stamps(oracle.conn()));
    }
  }
  EXPECT_GT(stamps(batched.conn())["hw"], 0);
}

}  // namespace
}  // namespace pelk::index::test
