// The read-ahead windows of ranged reads: widening, doubling along a sequential read, falling back,
// alignment, a short end, reads planned back to back, and a failure dropping its own head.
#include "extensions/provider/core/read_windows.h"

#include <gtest/gtest.h>

#include <limits>

namespace pelk::provider {
namespace {

constexpr int64_t MiB = int64_t{1} << 20;
const app::Bytes kV1 = {0, 0, 0, 0, 0, 0, 0, 1}, kV2 = {0, 0, 0, 0, 0, 0, 0, 2};

TEST(ReadWindows, ASequentialReadDoublesItsWindowUpTo64MiB) {
  ReadWindows w;
  auto first = w.open("7", kV1, 0, 16384, 4096);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->start, 0);
  EXPECT_EQ(first->length, MiB);
  w.finish(*first, MiB, false);
  // The serial is 1 because open raises the counter before using it.
  EXPECT_EQ(w.head("7"), (ReadWindows::Head{kV1, 1, 0, MiB, MiB}));

  int64_t at = MiB;
  // After the first 64 MiB the doubling would give 128 MiB, so the two repeats show the cap.
  for (int64_t expected : {2 * MiB, 4 * MiB, 8 * MiB, 16 * MiB, 32 * MiB, 64 * MiB, 64 * MiB, 64 * MiB}) {
    auto t = w.open("7", kV1, at, 4096, 4096);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->start, at);
    EXPECT_EQ(t->length, expected) << at;
    w.finish(*t, t->length, false);
    at += t->length;
  }
}

TEST(ReadWindows, AReadOffTheEndOfTheLastFallsBackOrKeepsItsWindow) {
  struct Case {
    const char* what;
    int64_t offset, length, alignment;
    const app::Bytes* version;
    int64_t start, served, window;
  };
  // Each after a first read of 0+16384 at 4096 served 1 MiB whole, then one at 1 MiB (window 2 MiB,
  // head 1 MiB..3 MiB).
  const std::vector<Case> cases = {
      {"inside the last range keeps its window", 2 * MiB, 100, 4096, &kV1, 2 * MiB, 2 * MiB, 2 * MiB},
      {"500000 before the head's start", 500000, 100, 4096, &kV1, 122 * 4096, MiB, MiB},
      {"beyond the head's end", 5 * MiB, 100, 4096, &kV1, 5 * MiB, MiB, MiB},
      {"another version", 3 * MiB, 100, 4096, &kV2, 3 * MiB, MiB, MiB},
      {"an alignment of 2 MiB", 5 * MiB + 10, 100, 2 * MiB, &kV1, 4 * MiB, 2 * MiB, 2 * MiB},
      {"an asked range longer than the window", 5 * MiB + 1, 3 * MiB, 4096, &kV1, 5 * MiB, 3 * MiB + 4096, MiB},
      {"an alignment of 0 counts as 1", 5 * MiB + 3, 10, 0, &kV1, 5 * MiB + 3, MiB, MiB},
  };
  // Two cases worked: 5 MiB + 10 at an alignment of 2 MiB starts at 4 MiB, and the 1 MiB window is
  // raised to the alignment. 5 MiB + 1 for 3 MiB starts at 5 MiB, so it needs 3 MiB + 1 bytes,
  // rounded up to 3 MiB + 4096, while the remembered window stays 1 MiB.
  for (const Case& c : cases) {
    ReadWindows w;
    auto first = w.open("7", kV1, 0, 16384, 4096);
    w.finish(*first, MiB, false);
    auto second = w.open("7", kV1, MiB, 4096, 4096);
    w.finish(*second, second->length, false);
    auto t = w.open("7", *c.version, c.offset, c.length, c.alignment);
    ASSERT_TRUE(t) << c.what;
    EXPECT_EQ(t->start, c.start) << c.what;
    EXPECT_EQ(t->length, c.served) << c.what;
    EXPECT_EQ(t->window, c.window) << c.what;
  }
}

TEST(ReadWindows, AShortEndMovesTheHeadToWhatWasServed) {
  ReadWindows w;
  auto t = w.open("7", kV1, 0, 16384, 4096);
  w.finish(*t, 300000, false);
  EXPECT_EQ(w.head("7")->end, 300000);
  // The read starts where the short one really ended, so it counts as sequential and doubles 1 MiB
  // to 2 MiB; an alignment of 1 keeps the start at 300000.
  auto next = w.open("7", kV1, 300000, 10, 1);
  EXPECT_EQ(next->length, 2 * MiB);
}

TEST(ReadWindows, OnlyTheNewestPlanningOfAnItemChangesItsHead) {
  ReadWindows w;
  auto older = w.open("7", kV1, 0, 10, 4096);
  // Both are planned before either ends, as serials 1 and 2, so neither the success nor the
  // failure of serial 1 may touch the head.
  auto newer = w.open("7", kV1, 8 * MiB, 10, 4096);
  w.finish(*newer, MiB, false);
  const auto afterNewer = w.head("7");
  w.finish(*older, MiB, false);
  EXPECT_EQ(w.head("7"), afterNewer);
  w.finish(*older, 0, true);
  EXPECT_EQ(w.head("7"), afterNewer);
}

TEST(ReadWindows, AFailedReadDropsItsHeadSoTheNextStartsAt1MiB) {
  ReadWindows w;
  auto first = w.open("7", kV1, 0, 10, 4096);
  w.finish(*first, MiB, false);
  auto failed = w.open("7", kV1, MiB, 10, 4096);
  EXPECT_EQ(failed->length, 2 * MiB);
  w.finish(*failed, 0, true);
  EXPECT_FALSE(w.head("7"));
  // 3 MiB is where the failed read was planned to end; a head left behind would have given 4 MiB
  // here.
  EXPECT_EQ(w.open("7", kV1, 3 * MiB, 10, 4096)->length, MiB);
}

TEST(ReadWindows, OffsetsThatLeaveSigned64BitsAreRefused) {
  ReadWindows w;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // Here offset plus length overflows already, before any window is considered.
  EXPECT_FALSE(w.open("7", kV1, kMax - 10, 100, 1));
  EXPECT_FALSE(w.open("7", kV1, kMax - 100, 10, 4096));  // the window runs past the end
  EXPECT_FALSE(w.open("7", kV1, -1, 10, 4096));
  // No refused plan may leave a head behind.
  EXPECT_FALSE(w.head("7"));
}

}  // namespace
}  // namespace pelk::provider
