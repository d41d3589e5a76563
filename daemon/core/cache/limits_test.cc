// The room arithmetic every part of the cache and the shared budget rest on, and the counts that
// stand still while a batch is in flight.
#include <gtest/gtest.h>

#include <cstdint>

#include "daemon/core/cache/test_cache.h"

namespace pelk::cache {
namespace {

constexpr uint64_t kGiB = 1073741824;
constexpr uint64_t kMax = UINT64_MAX;

// The floor starts at 21474836480 and adds two hundredths of the volume: 1000000000000 bytes add
// 20000000000. At 1536 GiB the share would be 30.72 GiB, over the 30 GiB left below the cap. The
// largest volume checks that the arithmetic does not wrap.
TEST(LimitsTest, DiskFloorGrowsWithTheVolumeUpToItsCap) {
  struct Case {
    uint64_t volume;
    uint64_t floor;
  };
  const Case cases[] = {
      {0, 21474836480ull},
      {99, 21474836480ull},                // under 1 % of a byte rounds away
      {1000000000000ull, 41474836480ull},  // a 1 TB disk
      {1536 * kGiB, 53687091200ull},       // 1.5 TiB reaches the cap
      {64 * 1024 * kGiB, 53687091200ull},
      {kMax, 53687091200ull},
  };
  for (const Case& c : cases) EXPECT_EQ(disk_floor_for(c.volume), c.floor) << c.volume;
}

// The total is what is resident plus what is free. With 40 and 60 GiB, four fifths are 80 GiB; a
// floor of 50 GiB leaves 50, which wins, while a floor of 10 GiB leaves 90, so 80 wins.
TEST(LimitsTest, LimitCapIsTheSmallerOfFourFifthsAndWhatTheFloorLeaves) {
  struct Case {
    uint64_t resident_all, free, floor, cap;
  };
  const Case cases[] = {
      {0, 0, 5, 0},
      {40 * kGiB, 60 * kGiB, 50 * kGiB, 50 * kGiB},
      {40 * kGiB, 60 * kGiB, 10 * kGiB, 80 * kGiB},
      {0, 100, 0, 80},
      {0, 99, 0, 79},                        // four fifths rounded down
      {kMax, kMax, 0, kMax / 100 * 80 + (kMax % 100) * 80 / 100},  // the sum saturates, no overflow
      {10, 10, 30, 0},                       // a floor above everything leaves nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(limit_cap(c.resident_all, c.free, c.floor), c.cap) << c.resident_all << " " << c.free << " " << c.floor;
  }
}

// The first row takes the cap of 80 over the wanted 100 and subtracts 30, leaving 50. In the
// second the wanted 50 is the smaller, leaving 20.
TEST(LimitsTest, LimitRoomIsTheLesserOfWantedAndCapLessWhatIsUsed) {
  struct Case {
    uint64_t wanted, cap, used, room;
  };
  const Case cases[] = {
      {100, 80, 30, 50},
      {50, 80, 30, 20},
      {50, 80, 60, 0},  // used past the limit: no room, never negative
      {0, 0, 0, 0},
      {kMax, kMax, 1, kMax - 1},
  };
  for (const Case& c : cases) {
    // The cap comes back unchanged beside the room.
    auto [room, cap] = limit_room(c.wanted, c.cap, c.used);
    EXPECT_EQ(room, c.room) << c.wanted << " " << c.cap << " " << c.used;
    EXPECT_EQ(cap, c.cap);
  }
}

TEST(UndrainedTest, KeepsTheNewestEntriesAndGivesBackInOrder) {
  Undrained q;
  q.push({{test::make_block(1, 1).hash, 5}});
  EXPECT_EQ(q.size(), 0u) << "an inactive queue takes nothing";

  q.set_active(true);
  std::vector<Shipped> many;
  // Runs to kMaxEntries inclusive, one entry more than the queue holds, so exactly one must go.
  for (uint32_t i = 0; i <= Undrained::kMaxEntries; ++i) {
    Shipped s;
    // Three bytes of the counter keep the hashes distinct, so an entry can be recognised by its
    // place.
    s.hash[0] = static_cast<uint8_t>(i);
    s.hash[1] = static_cast<uint8_t>(i >> 8);
    s.hash[2] = static_cast<uint8_t>(i >> 16);
    s.len = i;
    many.push_back(s);
  }
  q.push(many);
  ASSERT_EQ(q.size(), Undrained::kMaxEntries);
  uint64_t sum = 0;
  for (size_t i = 1; i < many.size(); ++i) sum += many[i].len;
  EXPECT_EQ(q.bytes(), sum);

  auto front = q.take(3);
  ASSERT_EQ(front.size(), 3u);
  EXPECT_EQ(front[0], many[1]) << "the oldest entry went past the cap";
  EXPECT_EQ(front[2], many[3]);
  // The entries must return to the front in their old order; added at the back, they would not be
  // what the next take(3) yields.
  q.give_back(front);
  EXPECT_EQ(q.size(), Undrained::kMaxEntries);
  EXPECT_EQ(q.bytes(), sum);
  EXPECT_EQ(q.take(3), front);

  // Switching off also empties the queue, entries and bytes alike.
  q.set_active(false);
  EXPECT_EQ(q.size(), 0u);
  EXPECT_EQ(q.bytes(), 0u);
}

TEST(CountsTest, ResyncsWaitWhileABatchIsInFlight) {
  test::Drive d;
  Cache& c = d.open();
  d.add_file(1, {test::make_block(1, 1000), test::make_block(2, 500)}, false, true);
  EXPECT_EQ(c.resident, 0u) << "rows written after open are not counted yet";

  // Raised by hand to stand for a running batch. Both resyncs must then change nothing, even
  // resync_to(0, 1500), whose expected value is right.
  c.batches_in_flight->fetch_add(1);
  auto change = c.resync_resident();
  ASSERT_TRUE(change.ok());
  EXPECT_EQ(*change, 0);
  EXPECT_EQ(c.resident, 0u);
  EXPECT_EQ(c.resync_to(0, 1500), std::make_pair(false, int64_t{0}));
  c.batches_in_flight->fetch_sub(1);

  change = c.resync_resident();
  ASSERT_TRUE(change.ok());
  EXPECT_EQ(*change, 1500);
  EXPECT_EQ(c.resident, 1500u);
  EXPECT_EQ(c.resync_to(1000, 1), std::make_pair(false, int64_t{0})) << "resident is not what the caller expected";
  // Sets the count only if it still equals the first argument, and reports the signed change: 1000
  // - 1500 = -500.
  EXPECT_EQ(c.resync_to(1500, 1000), std::make_pair(true, int64_t{-500}));
  EXPECT_EQ(c.resident, 1000u);
}

TEST(CountsTest, ReadaheadReserveIsAtMostHalfTheLimit) {
  test::Drive d;
  Cache& c = d.open(1001);
  c.set_readahead_reserve(10000);
  // Half of 1001, rounded down; a smaller request is kept as it is.
  EXPECT_EQ(c.readahead_reserve, 500u);
  c.set_readahead_reserve(100);
  EXPECT_EQ(c.readahead_reserve, 100u);
}

TEST(CountsTest, UnreclaimableFiguresAndTheRoomTheyLeave) {
  test::Drive d;
  Cache& c = d.open();
  d.add_file(1, {test::make_block(1, 1000)}, /*unsent=*/true, /*resident=*/true);
  d.add_file(2, {test::make_block(2, 3000)}, false, true);
  ASSERT_TRUE(c.resync_resident().ok());

  auto counted = c.unreclaimable_bytes();
  ASSERT_TRUE(counted.ok()) << counted.error().text();
  EXPECT_EQ(*counted, 1000u) << "only the unsent block must stay";
  auto room = c.room();
  ASSERT_TRUE(room.ok());
  // 4000 resident less the 1000 unsent.
  EXPECT_EQ(room->reclaimable, 3000u);

  // A figure handed in wins over counting, and is recorded as the last count.
  c.set_unreclaimable(4000);
  room = c.room();
  ASSERT_TRUE(room.ok());
  // 4000 resident less the 4000 handed in.
  EXPECT_EQ(room->reclaimable, 0u);
  RoomSnapshot snap = c.room_snapshot();
  auto estimate = snap.automatic_counted();
  ASSERT_TRUE(estimate.has_value());
  EXPECT_EQ(estimate->first, 0u);

  c.set_unreclaimable(std::nullopt);
  c.note_unreclaimable(500);
  snap = c.room_snapshot();
  snap.resident = 4500;  // 500 more resident since the count: taken as unreclaimable
  // The noted 500 plus the 500 of growth make 1000 unreclaimable, and 4500 - 1000 = 3500.
  estimate = snap.automatic_counted();
  ASSERT_TRUE(estimate.has_value());
  EXPECT_EQ(estimate->first, 3500u);
  auto automatic = snap.automatic(c.index);
  ASSERT_TRUE(automatic.ok());
  EXPECT_EQ(*automatic, 3500u) << "a cheap count of 1000 against 4500 resident";
}

}  // namespace
}  // namespace pelk::cache
