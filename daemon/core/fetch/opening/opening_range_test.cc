/*
 * Checks opening_range against an in-memory block map and head_to against plain figures. Each
 * table row builds a new map holding at most file 7, runs one opening and compares block indexes
 * in order, so a change that swaps tail and head fails as surely as a missing block. The failure
 * test then breaks the index at successive calls.
 */
#include "daemon/core/fetch/opening/opening_range.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "daemon/core/fetch/opening/fake_block_map.h"

namespace pelk::opening {
namespace {

using testing::FakeBlockMap;
using testing::idxs;

constexpr uint64_t MiB = 1'048'576;
constexpr uint64_t U = UINT64_MAX;

// Indexes from `from` up to but not including `to`. `from` must not exceed `to`, since the
// unsigned difference would wrap to a huge length.
std::vector<uint32_t> run(uint32_t from, uint32_t to) {
  std::vector<uint32_t> v(to - from);
  std::iota(v.begin(), v.end(), from);
  return v;
}

TEST(OpeningRange, TailThenHeadEachBlockOnce) {
  // `start` and `head_cap` are both file offsets, so a head from 8 MiB with a cap of 12 MiB is
  // four blocks of 1 MiB, not twelve.
  struct Case {
    const char* name;
    std::function<void(FakeBlockMap&)> setup;  // file 7
    uint64_t tail_cap, start, head_cap;
    std::vector<uint32_t> want;
  };
  auto movie = [](FakeBlockMap& m) { m.add_file(7, 100 * MiB, MiB); };
  std::vector<uint32_t> tail_and_head = {99};
  for (uint32_t i : run(0, 8)) tail_and_head.push_back(i);
  const std::vector<Case> cases = {
      {"uncapped link: last MiB, then the first 8", movie, U, 0, 8 * MiB, tail_and_head},
      {"a 1 MiB tail cap leaves no head", movie, MiB, 0, 8 * MiB, {99}},
      {"a 3 MiB tail cap leaves 2 MiB of head", movie, 3 * MiB, 0, 8 * MiB, {99, 0, 1}},
      {"from 8 MiB: no tail, head from the covering block", movie, U, 8 * MiB, 12 * MiB, run(8, 12)},
      {"from inside a block", movie, U, 8 * MiB + 5, 10 * MiB, run(8, 10)},
      {"small file: the tail is everything, the head adds nothing",
       [](FakeBlockMap& m) { m.add_file(7, 600'000, 262'144); }, U, 0, 8 * MiB, {0, 1, 2}},
      {"head overlapping the tail repeats no block",
       [](FakeBlockMap& m) { m.add_file(7, 5 * MiB, MiB); }, U, 0, 8 * MiB, {4, 0, 1, 2, 3}},
      {"resident blocks are not fetched",
       [](FakeBlockMap& m) {
         // Resident blocks use up their part of the range: the head still ends at 8 MiB, and
         // blocks 8 and 9 are not added to make up for 2 and 3.
         auto& f = m.add_file(7, 100 * MiB, MiB);
         for (uint32_t i : {99u, 2u, 3u}) f.blocks[i].resident = true;
       },
       U, 0, 8 * MiB, {0, 1, 4, 5, 6, 7}},
      {"a block without a location ends its range",
       [](FakeBlockMap& m) { m.add_file(7, 100 * MiB, MiB).located[3] = false; }, U, 0, 8 * MiB, {99, 0, 1, 2}},
      {"no file", [](FakeBlockMap&) {}, U, 0, 8 * MiB, {}},
      {"a folder", [](FakeBlockMap& m) { m.add_file(7, 0, MiB).dir = true; }, U, 0, 8 * MiB, {}},
      {"an empty file", [](FakeBlockMap& m) { m.add_file(7, 0, MiB); }, U, 0, 8 * MiB, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBlockMap map;
    c.setup(map);
    auto rows = opening_range(map, 7, c.tail_cap, c.start, c.head_cap);
    ASSERT_TRUE(rows.ok()) << rows.error().display();
    EXPECT_EQ(idxs(*rows), c.want);
  }
}

TEST(OpeningRange, IndexFailuresArePassedUp) {
  // A start of 0 on this file takes five index calls: the span, then a block lookup and a walk for
  // the tail, and the same two for the head. Each value puts the failure at a different one.
  for (int after : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(after);
    FakeBlockMap map;
    map.add_file(7, 100 * MiB, MiB);
    map.fail_from(after);
    auto rows = opening_range(map, 7, U, 0, 8 * MiB);
    ASSERT_FALSE(rows.ok());
    EXPECT_EQ(rows.error().display(), IndexError(sql::SqlError{10, "disk I/O error"}).display());
  }
}

TEST(HeadTo, PlayingTimeAtTheAverageRate) {
  struct Case {
    uint64_t size;
    double seconds, head_seconds;
    uint64_t want;
  };
  // The first row is 1,000,000 bytes a second for 30 seconds. The last comes to about 2.2e22,
  // beyond uint64_t, so the cap has to apply before the conversion.
  const std::vector<Case> cases = {
      {1'000'000'000, 1'000, 30, 30'000'000},
      {1'000'000'000, 1'000, 100, 67'108'864},  // capped at 64 MiB
      {1'000, 3, 1, 333},                       // truncated
      {UINT64_MAX, 0.1, 120, 67'108'864},
  };
  for (const Case& c : cases) EXPECT_EQ(head_to(1, c.size, c.seconds, c.head_seconds, "index"), c.want) << c.size;
}

}  // namespace
}  // namespace pelk::opening
