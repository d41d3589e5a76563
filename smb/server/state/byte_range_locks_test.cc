// The table of held byte ranges on its own: which ranges stand in each other's way, what a lock
// or unlock of several ranges leaves behind, and how an open's ranges go.
#include "smb/server/state/byte_range_locks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace pelk::smb {
namespace {

constexpr uint64_t kTop = std::numeric_limits<uint64_t>::max();

const LockedFile kFile{"FILES", uint64_t{42}, ""};

// Two opens of one connection and one open of another.
struct Owners {
  std::shared_ptr<int> conn = std::make_shared<int>(1);
  std::shared_ptr<int> other_conn = std::make_shared<int>(2);
  std::shared_ptr<int> a = std::make_shared<int>(3);
  std::shared_ptr<int> b = std::make_shared<int>(4);
  std::shared_ptr<int> c = std::make_shared<int>(5);
  RangeOwner of(char who) const {
    if (who == 'a') return {conn, a};
    if (who == 'b') return {conn, b};
    return {other_conn, c};
  }
};

ByteRange excl(uint64_t offset, uint64_t length) { return {offset, length, true}; }
ByteRange shared(uint64_t offset, uint64_t length) { return {offset, length, false}; }

TEST(ByteRangeLocksTest, WhichRangesStandInTheWayOfWhich) {
  struct Case {
    const char* name;
    ByteRange held;  // held by open a
    char asker;
    ByteRange asked;
    bool granted;
  };
  const Case cases[] = {
      {"another open, same exclusive range", excl(0, 10), 'b', excl(0, 10), false},
      {"another connection's open, overlapping", excl(0, 10), 'c', shared(9, 5), false},
      {"another open, adjacent after", excl(0, 10), 'b', excl(10, 5), true},
      {"another open, adjacent before", excl(10, 10), 'b', excl(0, 10), true},
      {"shared over shared", shared(0, 10), 'b', shared(5, 10), true},
      {"exclusive over another's shared", shared(0, 10), 'b', excl(5, 1), false},
      {"exclusive over own shared", shared(0, 10), 'a', excl(0, 10), false},
      {"exclusive over own exclusive", excl(0, 10), 'a', excl(5, 10), false},
      {"shared stacked on own exclusive", excl(0, 10), 'a', shared(0, 10), true},
      {"shared over another's exclusive", excl(0, 10), 'b', shared(0, 10), false},
      {"zero length inside another's exclusive", excl(0, 10), 'b', excl(5, 0), false},
      {"zero length at another's first byte", excl(5, 10), 'b', excl(5, 0), true},
      {"zero length just past another's last byte", excl(5, 10), 'b', excl(15, 0), true},
      {"zero length at its last byte", excl(5, 10), 'b', excl(14, 0), false},
      {"held zero length inside an asked range", excl(5, 0), 'b', excl(0, 10), false},
      {"two zero lengths at one offset", excl(5, 0), 'b', excl(5, 0), true},
      {"the top byte, held and asked", excl(kTop, 1), 'b', excl(kTop - 1, 2), false},
      {"a range ending at the top and one below it", excl(kTop - 9, 10), 'b', excl(0, kTop - 9), true},
  };
  for (const Case& c : cases) {
    ByteRangeLocks table;
    Owners o;
    ASSERT_TRUE(table.lock(kFile, o.of('a'), std::vector{c.held}).ok()) << c.name;
    EXPECT_EQ(table.lock(kFile, o.of(c.asker), std::vector{c.asked}).ok(), c.granted) << c.name;
  }
}

TEST(ByteRangeLocksTest, FilesAreApartByShareItemAndStream) {
  const LockedFile others[] = {{"OTHER", uint64_t{42}, ""},
                               {"FILES", uint64_t{43}, ""},
                               {"FILES", std::string("42"), ""},
                               {"FILES", uint64_t{42}, "S"}};
  ByteRangeLocks table;
  Owners o;
  ASSERT_TRUE(table.lock(kFile, o.of('a'), std::vector{excl(0, 10)}).ok());
  for (const LockedFile& f : others) EXPECT_TRUE(table.lock(f, o.of('b'), std::vector{excl(0, 10)}).ok());
  EXPECT_FALSE(table.lock(kFile, o.of('b'), std::vector{excl(0, 10)}).ok());
}

TEST(ByteRangeLocksTest, SeveralRangesAreTakenTogetherAndUnlockedInOrder) {
  ByteRangeLocks table;
  Owners o;
  ASSERT_TRUE(table.lock(kFile, o.of('b'), std::vector{excl(100, 10)}).ok());

  // The third range conflicts: the first two are not kept.
  auto refused = table.lock(kFile, o.of('a'), std::vector{excl(0, 10), shared(20, 10), excl(105, 1)});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), RangeRefusal::Conflict);
  EXPECT_EQ(table.held_on(kFile), 1u);
  // Two ranges of one request conflict with each other as they would across requests.
  EXPECT_FALSE(table.lock(kFile, o.of('a'), std::vector{excl(0, 10), excl(5, 10)}).ok());
  EXPECT_EQ(table.held_on(kFile), 1u);

  ASSERT_TRUE(table.lock(kFile, o.of('a'), std::vector{excl(0, 10), shared(20, 10)}).ok());
  // Only the holder's exact offset and length unlock.
  for (auto [who, range] : {std::pair{'b', excl(0, 10)}, {'c', excl(0, 10)}, {'a', excl(0, 9)}, {'a', excl(1, 9)}}) {
    auto r = table.unlock(kFile, o.of(who), std::vector{range});
    ASSERT_FALSE(r.ok()) << who << " " << range.offset << "+" << range.length;
    EXPECT_EQ(r.error(), RangeRefusal::NotLocked);
  }
  // The first range is unlocked before the second turns out not held; it stays unlocked.
  auto partly = table.unlock(kFile, o.of('a'), std::vector{shared(0, 10), excl(50, 1)});
  ASSERT_FALSE(partly.ok());
  EXPECT_EQ(table.held_on(kFile), 2u);
  EXPECT_TRUE(table.unlock(kFile, o.of('a'), std::vector{excl(20, 10)}).ok()) << "shared or exclusive alike";
  EXPECT_FALSE(table.unlock(kFile, o.of('a'), std::vector{excl(20, 10)}).ok()) << "unlocked once";
  EXPECT_TRUE(table.lock(kFile, o.of('b'), std::vector{excl(0, 30)}).ok());
}

TEST(ByteRangeLocksTest, AnOpensRangesGoWithItItsConnectionOrItsRecord) {
  ByteRangeLocks table;
  Owners o;
  const auto lock_all = [&] {
    for (char who : {'a', 'b', 'c'}) {
      const uint64_t at = uint64_t(who) * 100;
      ASSERT_TRUE(table.lock(kFile, o.of(who), std::vector{excl(at, 10)}).ok());
    }
    ASSERT_EQ(table.held_on(kFile), 3u);
  };
  lock_all();
  table.release_open(o.a);
  EXPECT_EQ(table.held_on(kFile), 2u);
  EXPECT_TRUE(table.lock(kFile, o.of('c'), std::vector{excl('a' * 100, 10)}).ok()) << "a's range is free";

  ByteRangeLocks second;
  Owners p;
  for (char who : {'a', 'b', 'c'}) ASSERT_TRUE(second.lock(kFile, p.of(who), std::vector{excl(who * 100, 10)}).ok());
  second.release_connection(p.conn);
  EXPECT_EQ(second.held_on(kFile), 1u) << "a and b were the connection's; c is another's";

  // An open whose record went by a road that did not release it holds nothing.
  ByteRangeLocks third;
  Owners q;
  ASSERT_TRUE(third.lock(kFile, q.of('c'), std::vector{excl(0, 10)}).ok());
  q.c.reset();
  EXPECT_TRUE(third.lock(kFile, q.of('a'), std::vector{excl(0, 10)}).ok());
  EXPECT_EQ(third.held_on(kFile), 1u);
}

// Many opens on many threads race for one exclusive range: at any moment at most one holds it,
// each holder unlocks what it got, and the range ends free.
TEST(ByteRangeLocksRaceTest, OneExclusiveRangeHasOneHolderAtATime) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 500;
  ByteRangeLocks table;
  auto conn = std::make_shared<int>(0);
  std::atomic<int> inside{0};
  std::atomic<int> most_inside{0};
  std::atomic<int> grants{0};
  std::atomic<int> failed_unlocks{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      auto open = std::make_shared<int>(0);
      const RangeOwner me{conn, open};
      for (int i = 0; i < kRounds; ++i) {
        if (!table.lock(kFile, me, std::vector{excl(10, 10)}).ok()) continue;
        const int now = inside.fetch_add(1) + 1;
        int seen = most_inside.load();
        while (now > seen && !most_inside.compare_exchange_weak(seen, now)) {
        }
        grants.fetch_add(1);
        inside.fetch_sub(1);
        if (!table.unlock(kFile, me, std::vector{excl(10, 10)}).ok()) failed_unlocks.fetch_add(1);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(most_inside.load(), 1);
  EXPECT_GT(grants.load(), 0);
  EXPECT_EQ(failed_unlocks.load(), 0);
  EXPECT_EQ(table.held_on(kFile), 0u);
}

}  // namespace
}  // namespace pelk::smb
