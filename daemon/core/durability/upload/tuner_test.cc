// Tuning the number of upload streams from windows of finished and refused packs.
#include "daemon/core/durability/upload/tuner.h"

#include <gtest/gtest.h>

#include "testing/log_capture.h"

namespace pelk::upload {
namespace {

constexpr Tuner::Nanos kSec = 1'000'000'000;
constexpr uint64_t kMiB = 1 << 20;

// A tuner on a clock the test moves, fed one window at a time.
struct Driven {
  Tuner tuner;
  Tuner::Nanos now = 1000 * kSec;

  // One window of `finished` packs of `mib` MiB each (each took `took` s) and `failed` refused
  // ones, closed `seconds` after it opened; answers the count after the close.
  uint64_t window(uint64_t finished, uint64_t failed, uint64_t mib, Tuner::Nanos seconds = 10,
                  Tuner::Nanos took = 1) {
    tuner.open_window(now);
    for (uint64_t i = 0; i < finished; ++i) tuner.finished(mib * kMiB, took * kSec);
    for (uint64_t i = 0; i < failed; ++i) tuner.failed();
    now += seconds * kSec;
    tuner.close(now);
    return tuner.streams();
  }
};

TEST(Tuner, BacksOffOnlyWhenThreeOrMoreRefusalsAreOverOneInTwenty) {
  struct Case {
    uint64_t finished, failed;
    uint64_t want;
    std::string line;
  };
  const std::vector<Case> cases = {
      {37, 3, 3, "pelkos: upload streams 4 -> 3: 3 of 40 PUTs refused in 10 s\n"},
      {57, 3, 4, ""},  // exactly 5 %
      {8, 2, 4, ""},   // 20 %, but only 2
  };
  for (const Case& c : cases) {
    testing::StderrCapture cap;
    Driven d{Tuner(StreamCount{4, false})};
    EXPECT_EQ(d.window(c.finished, c.failed, 1), c.want) << c.failed << " of " << c.finished + c.failed;
    EXPECT_EQ(cap.text(), c.line);
  }
}

TEST(Tuner, ClimbsByDoublingSettlesOnTheCheapestCountNearTheBestThenProbesTwoMore) {
  testing::StderrCapture cap;
  Driven d{Tuner(StreamCount{})};
  EXPECT_EQ(d.window(16, 0, 10), 8u) << "a new tuner's first window mixes counts";
  EXPECT_EQ(d.window(16, 0, 10), 16u);  // 16 MiB/s at 8
  EXPECT_EQ(d.window(32, 0, 20), 16u) << "the window after a change is not used";
  EXPECT_EQ(d.window(32, 0, 10), 32u);  // 32 MiB/s at 16: more than 10 % better
  EXPECT_EQ(d.window(64, 0, 5), 32u);
  // 32 MiB/s at 32 as well: the cheapest count within 5 % of the best is 16.
  EXPECT_EQ(d.window(64, 0, 5), 16u);
  EXPECT_EQ(cap.lines(), (std::vector<std::string>{
                             "pelkos: upload streams 8 -> 16: 16.0 MB/s at 8",
                             "pelkos: upload streams 16 -> 32: 32.0 MB/s at 16",
                             "pelkos: upload streams 32 -> 16: 32.0 MB/s at 32",
                         }));
  EXPECT_EQ(d.window(32, 0, 10), 16u) << "changed";
  EXPECT_EQ(d.window(32, 0, 10), 16u) << "held for 60 s after settling";
  d.now += 60 * kSec;
  EXPECT_EQ(d.window(32, 0, 10), 18u) << "after the hold it tries 2 more, no longer doubling";
  EXPECT_EQ(cap.lines().back(), "pelkos: upload streams 16 -> 18: 32.0 MB/s at 16");
}

TEST(Tuner, AWindowRipensAfterTenSecondsTwiceTheMedianAndTwiceTheStreamsOfPacks) {
  Driven d{Tuner(StreamCount{})};
  d.window(16, 0, 10);  // the first window, not used
  // Packs of 8 s: the window needs 16 s.
  d.tuner.open_window(d.now);
  for (int i = 0; i < 16; ++i) d.tuner.finished(10 * kMiB, 8 * kSec);
  d.tuner.close(d.now + 15 * kSec);
  EXPECT_EQ(d.tuner.streams(), 8u);
  d.tuner.close(d.now + 16 * kSec);
  EXPECT_EQ(d.tuner.streams(), 16u);
  // 31 packs at 16 streams are too few, however long the window.
  d.now += 16 * kSec;
  d.window(32, 0, 10);  // after the change, not used
  EXPECT_EQ(d.window(31, 0, 10, 100), 16u);
}

TEST(Tuner, AFixedCountNeverTunes) {
  testing::StderrCapture cap;
  Driven d{Tuner(StreamCount{4, true})};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(d.window(40, 0, 10), 4u);
  EXPECT_EQ(d.window(10, 30, 10), 4u);
  EXPECT_EQ(cap.text(), "");
}

TEST(Tuner, ADisturbedWindowIsNotAReading) {
  Driven d{Tuner(StreamCount{})};
  d.window(16, 0, 10);
  d.tuner.open_window(d.now);
  d.tuner.disturb();
  EXPECT_EQ(d.window(16, 0, 10), 8u);
  EXPECT_EQ(d.window(16, 0, 10), 16u);
}

}  // namespace
}  // namespace pelk::upload
