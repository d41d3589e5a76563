/*
 * Checks the hysteresis step and the caps as plain tables, then drives a Link through time to
 * check smoothing, window rejection and the log lines. Time is a value the tests advance by hand,
 * so no test sleeps and each window has an exact length. Feeder supplies the usual traffic, one
 * report per window, and can work backwards from a wanted estimate to the rate that produces it.
 * Tests that need several reports in a window, or gaps between them, call landed themselves.
 */
#include "daemon/core/fetch/link/link.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace pelk::link {
namespace {

using namespace std::chrono_literals;
using Clock = Link::Clock;

// Drives a Link with whole 250 ms windows of two runs in flight and a busy queue, each window
// chosen so that the estimate lands on a wanted figure.
class Feeder {
 public:
  // Link gets the same start time as the feeder, so the first 250 ms step closes a full window.
  Feeder() : now_(Clock::time_point{} + 1h), link_(now_) {}

  // Closes one window whose rate moves the estimate to about `target`; answers landed's result.
  std::optional<LinkClass> reach(double target) {
    double rate = target;
    // Solves landed's smoothing for the rate. From 2 to 3.4 MB/s takes (3.4 - 0.8) / 0.6, about
    // 4.33 MB/s; from 200 down to 180 takes (180 - 160) / 0.2 = 100 MB/s. A falling target must be
    // at least 0.8 of the current estimate, or the rate goes negative and has no byte count.
    if (auto e = link_.goodput()) rate = target > *e ? (target - 0.4 * *e) / 0.6 : (target - 0.8 * *e) / 0.2;
    return window(rate);
  }
  std::optional<LinkClass> window(double rate, uint64_t in_flight = 2, bool busy = true) {
    // A window is a quarter of a second, hence rate / 4. Rounding to whole bytes shifts the rate
    // by up to 2 bytes per second, so the tests compare estimates with a tolerance.
    const auto bytes = static_cast<uint64_t>(std::llround(rate / 4));
    now_ += 250ms;  // the previous close (or construction) began this window
    return link_.landed(bytes, in_flight, busy, now_);
  }
  Link& link() { return link_; }
  Clock::time_point& now() { return now_; }

 private:
  // Must stay declared before link_, which is constructed from it.
  Clock::time_point now_;
  Link link_;
};

TEST(LinkClassify, HysteresisTable) {
  struct Case {
    LinkClass from;
    double estimate;
    std::optional<LinkClass> to;
  };
  // Rising cases sit around the bar of the class being left, and falling ones around the point
  // where 1.2 times the estimate leaves the class: Slow holds at 2.6 MB/s (3.12 scaled) and drops
  // at 2.4 (2.88 scaled).
  const std::vector<Case> cases = {
      {LinkClass::Unknown, 1'000.0, LinkClass::Metered},
      {LinkClass::Unknown, 250e6, LinkClass::Fast},
      {LinkClass::Metered, 3.4e6, std::nullopt},  // classifies Slow, below the 3.6 MB/s bar
      {LinkClass::Metered, 3.7e6, LinkClass::Slow},
      {LinkClass::Metered, 3.6e6, LinkClass::Slow},  // the bar itself passes
      {LinkClass::Metered, 250e6, LinkClass::Fast},  // one jump passes several classes
      {LinkClass::Slow, 35e6, std::nullopt},
      {LinkClass::Medium, 239e6, std::nullopt},
      {LinkClass::Medium, 240e6, LinkClass::Fast},
      {LinkClass::Fast, 180e6, std::nullopt},  // 1.2 x 180 MB/s is still Fast
      {LinkClass::Fast, 160e6, LinkClass::Medium},
      {LinkClass::Fast, 20e6, LinkClass::Slow},  // straight past Medium
      {LinkClass::Slow, 2.6e6, std::nullopt},
      {LinkClass::Slow, 2.4e6, LinkClass::Metered},
      {LinkClass::Medium, 200e6, std::nullopt},  // classifies Fast, below the 240 MB/s bar
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(class_name(c.from)) + " at " + std::to_string(c.estimate));
    EXPECT_EQ(reclassify(c.from, c.estimate), c.to);
  }
}

TEST(LinkLanded, ClassesFollowTheSmoothedEstimate) {
  struct Case {
    const char* name;
    std::vector<double> estimates;
    std::vector<LinkClass> classes;
  };
  const std::vector<Case> cases = {
      {"metered holds below the bar, then moves", {2e6, 3.4e6, 3.7e6},
       {LinkClass::Metered, LinkClass::Metered, LinkClass::Slow}},
      {"fast holds at 180, falls at 160", {200e6, 180e6, 160e6},
       {LinkClass::Fast, LinkClass::Fast, LinkClass::Medium}},
  };
  // A fresh Feeder for each case lets its first estimate be taken whole and keeps the sample count
  // its own.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Feeder f;
    for (size_t i = 0; i < c.estimates.size(); ++i) {
      (void)f.reach(c.estimates[i]);
      // Asserted rather than expected, because the next line dereferences the estimate.
      ASSERT_TRUE(f.link().goodput());
      EXPECT_NEAR(*f.link().goodput(), c.estimates[i], 10.0);
      EXPECT_EQ(f.link().link_class(), c.classes[i]) << "step " << i;
    }
    // Each step is an accepted window, including those that leave the class unchanged.
    EXPECT_EQ(f.link().samples(), c.estimates.size());
  }
}

TEST(LinkLanded, EstimateRisesFastAndFallsSlowly) {
  Feeder f;
  EXPECT_EQ(f.window(10e6), LinkClass::Slow);  // the first sample is taken whole
  EXPECT_NEAR(*f.link().goodput(), 10e6, 1.0);
  EXPECT_EQ(f.window(20e6), std::nullopt);
  EXPECT_NEAR(*f.link().goodput(), 0.6 * 20e6 + 0.4 * 10e6, 1.0);
  // Copied before the next window changes the estimate. A window without bytes still counts as a
  // sample, since two runs are in flight and the queue is busy: 16 MB/s falls to 12.8.
  const double before = *f.link().goodput();
  (void)f.window(0);
  EXPECT_NEAR(*f.link().goodput(), 0.8 * before, 1.0);
}

TEST(LinkLanded, WindowsThatSayNothingAreNoSamples) {
  struct Case {
    const char* name;
    uint64_t in_flight;
    bool busy;
  };
  // Each case fails just one of the two conditions, so neither can hide behind the other.
  for (const Case& c : {Case{"one read in flight", 1, true}, Case{"idle queue", 8, false}}) {
    SCOPED_TRACE(c.name);
    Feeder f;
    for (int i = 0; i < 40; ++i) EXPECT_EQ(f.window(50e6, c.in_flight, c.busy), std::nullopt);
    EXPECT_FALSE(f.link().goodput());
    EXPECT_EQ(f.link().link_class(), LinkClass::Unknown);
  }

  // One idle report spoils its whole window.
  Feeder f;
  f.now() += 100ms;
  (void)f.link().landed(1000, 4, false, f.now());
  // Steps back so that window() lands exactly 250 ms after construction. That is 150 ms after the
  // idle report, so both share one window, and the later busy report cannot make up for the idle
  // one.
  f.now() -= 100ms;
  EXPECT_EQ(f.window(50e6), std::nullopt);
  EXPECT_FALSE(f.link().goodput());
}

TEST(LinkLanded, ReadsMoreThan250msApartNeverCloseAWindow) {
  Link link(Clock::time_point{} + 1h);
  auto now = Clock::time_point{} + 1h;
  for (int i = 0; i < 20; ++i) {
    // One millisecond over the window length: each read restarts the window, whose length is then
    // zero.
    now += 251ms;
    EXPECT_EQ(link.landed(1'000'000, 4, true, now), std::nullopt);
  }
  EXPECT_FALSE(link.goodput());

  // Reads 200 ms apart close a window at the second one, counting both reads' bytes.
  now += 200ms;
  EXPECT_EQ(link.landed(1'000'000, 4, true, now), std::nullopt);
  now += 200ms;
  // The window is 400 ms long and holds three reads, as the one that restarted it counts too:
  // 3'000'000 bytes in 0.4 s is 7.5 MB/s, which is Slow.
  EXPECT_EQ(link.landed(1'000'000, 4, true, now), LinkClass::Slow);
  EXPECT_NEAR(*link.goodput(), 3'000'000 / 0.4, 1.0);  // the window began at the read 251 ms before
}

TEST(LinkBudget, CapsByClassAndSettledTail) {
  constexpr uint64_t U = kUncapped;
  struct Case {
    LinkClass c;
    uint32_t samples;
    Budget want;
  };
  // Sample counts 3 and 4 stand on either side of the point where the tail cap sets in.
  const std::vector<Case> cases = {
      {LinkClass::Unknown, 0, {U, U, U}},
      {LinkClass::Metered, 4, {6'000'000, 6'000'000, 1'048'576}},
      {LinkClass::Metered, 3, {6'000'000, 6'000'000, U}},
      {LinkClass::Slow, 3, {60'000'000, 60'000'000, U}},
      {LinkClass::Slow, 4, {60'000'000, 60'000'000, 1'048'576}},
      {LinkClass::Medium, 9, {400'000'000, 400'000'000, U}},
      {LinkClass::Fast, 9, {U, U, U}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(class_name(c.c)) + " with " + std::to_string(c.samples));
    EXPECT_EQ(budget_for(c.c, c.samples), c.want);
  }

  Feeder f;
  EXPECT_EQ(f.link().budget(), (Budget{U, U, U}));
  // Equal rates leave the estimate at 10 MB/s and the class Slow, so only the sample count changes
  // between the next two checks.
  for (int i = 0; i < 3; ++i) (void)f.window(10e6);
  EXPECT_EQ(f.link().budget(), (Budget{60'000'000, 60'000'000, U}));
  (void)f.window(10e6);
  EXPECT_EQ(f.link().budget(), (Budget{60'000'000, 60'000'000, 1'048'576}));
}

TEST(LinkAnnounce, LinesAndRepeats) {
  Feeder f;
  EXPECT_EQ(f.link().announce(LinkClass::Unknown), std::nullopt);  // nothing measured yet

  (void)f.window(10e6);
  EXPECT_EQ(f.link().announce(LinkClass::Slow),
            "the link measures 10 MB/s and is classed Slow; read-ahead is capped at 57 MB, in-flight bytes at 57 "
            "MB, and a file's opening fetch stays its full head and tail until this reading has settled. Playback "
            "and saves continue, shallower");
  (void)f.reach(14e6);
  // The silent call leaves the record at 10 MB/s, which is what the 15 MB/s line below is compared
  // with.
  EXPECT_EQ(f.link().announce(LinkClass::Slow), std::nullopt);  // under half again as much
  (void)f.reach(15e6);
  (void)f.reach(15e6);
  (void)f.reach(15e6);
  // Five samples by now, so the wording moves from the unsettled tail to the capped one.
  EXPECT_EQ(f.link().announce(LinkClass::Slow),
            "the link measures 15 MB/s and is classed Slow; read-ahead is capped at 57 MB, in-flight bytes at 57 "
            "MB, and a file's opening fetch to 1 MB of its tail, instead of the head and tail a fast link gets. "
            "Playback and saves continue, shallower");
  // Another class always gets its line.
  EXPECT_EQ(f.link().announce(LinkClass::Medium),
            "the link measures 15 MB/s and is classed Medium; read-ahead is capped at 381 MB, in-flight bytes at "
            "381 MB, and a file's opening fetch is its full head and tail as usual. Playback and saves continue, "
            "shallower");
  // announce words the class it is given, not the one the link holds, which is still Slow here.
  EXPECT_EQ(f.link().announce(LinkClass::Fast),
            "the link measures 15 MB/s and is classed Fast; read-ahead, in-flight bytes and the opening fetch run "
            "uncapped");

  Feeder m;
  // Four windows are the fewest that bring in the tail cap. 6'000'000 bytes print as 5 MB because
  // the division truncates.
  for (int i = 0; i < 4; ++i) (void)m.window(2e6);
  EXPECT_EQ(m.link().announce(LinkClass::Metered),
            "the link measures 2 MB/s and is classed Metered; read-ahead is capped at 5 MB, in-flight bytes at 5 "
            "MB, and a file's opening fetch to 1 MB of its tail, instead of the head and tail a fast link gets. "
            "Playback and saves continue, shallower");
}

}  // namespace
}  // namespace pelk::link
