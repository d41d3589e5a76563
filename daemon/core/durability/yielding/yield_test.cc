#include "daemon/core/durability/yielding/yield.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace pelk::yielding {
namespace {

constexpr Nanos kMs = 1'000'000;
constexpr Nanos kS = 1'000'000'000;

// One upload link as the watch thread sees it: a clock, the pacer's byte counter growing at a
// chosen throughput between probes, and the controller under test.
struct Link {
  Yield yield;
  Nanos now = 1000 * kS;
  uint64_t total = 0;
  double throughput = 0;  // bytes per second the uploads read between two probes
  std::optional<std::string> path = std::string("192.0.2.10");

  void pass_time(Nanos dt) {
    total += static_cast<uint64_t>(std::llround(throughput * static_cast<double>(dt) / 1e9));
    now += dt;
  }
  std::optional<std::string> probe(Nanos after, Nanos round_trip) {
    pass_time(after);
    return yield.observe(now, Probed::measured(std::chrono::nanoseconds(round_trip), path), total);
  }
  std::optional<std::string> lost(Nanos after) {
    pass_time(after);
    return yield.observe(now, Probed::lost(), total);
  }
  std::optional<std::string> begin(Nanos after = 0) {
    pass_time(after);
    return yield.begin(now);
  }
  // A first pass whose pause measures `floor` 250 ms in; the pause is over 200 ms later.
  void learn_floor(Nanos floor) {
    ASSERT_EQ(begin(), std::nullopt);
    ASSERT_EQ(yield.pause_end(), now + 400 * kMs);
    ASSERT_EQ(probe(250 * kMs, floor), std::nullopt);
  }
  // Three probes 200 ms apart, answering the message of the last.
  std::optional<std::string> three(Nanos round_trip) {
    probe(200 * kMs, round_trip);
    probe(200 * kMs, round_trip);
    return probe(200 * kMs, round_trip);
  }
};

TEST(YieldCut, AddedDelayOverTheTargetCutsTheMeasuredRate) {
  struct Case {
    const char* name;
    Nanos round_trip;
    double throughput;
    double pace;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"30 ms over the floor cuts 15%", 50 * kMs, 10e6, 8.5e6,
       "upload pace unpaced -> 68.0 Mbps: added delay 30 ms over floor 20 ms"},
      {"a second of delay cuts 75%, never more", 1020 * kMs, 10e6, 2.5e6,
       "upload pace unpaced -> 20.0 Mbps: added delay 1000 ms over floor 20 ms"},
      {"nothing read gives the floor pace", 50 * kMs, 0, kMinPace,
       "upload pace unpaced -> 1.8 Mbps: added delay 30 ms over floor 20 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Link link;
    link.throughput = c.throughput;
    link.learn_floor(20 * kMs);
    EXPECT_EQ(link.probe(200 * kMs, c.round_trip), std::nullopt);
    EXPECT_EQ(link.probe(200 * kMs, c.round_trip), std::nullopt);
    EXPECT_EQ(link.probe(200 * kMs, c.round_trip), std::optional<std::string>(c.message));
    ASSERT_TRUE(link.yield.pace());
    EXPECT_NEAR(*link.yield.pace(), c.pace, 1e-6 * c.pace);
    EXPECT_TRUE(link.yield.ramp_released());
  }
}

TEST(YieldCut, DelayAtOrUnderTheTargetKeepsItUnpaced) {
  for (Nanos added : {Nanos{25} * kMs, Nanos{13} * kMs}) {
    SCOPED_TRACE(added);
    Link link;
    link.throughput = 10e6;
    link.learn_floor(20 * kMs);
    EXPECT_EQ(link.three(20 * kMs + added), std::nullopt);
    EXPECT_EQ(link.yield.pace(), std::nullopt);
  }
}

TEST(YieldCut, ACutHoldsThePaceFor600Ms) {
  Link link;
  link.throughput = 10e6;
  link.learn_floor(20 * kMs);
  ASSERT_TRUE(link.three(50 * kMs));
  const double cut = *link.yield.pace();
  EXPECT_NEAR(cut, 8.5e6, 1);
  // The delay stays: probes within 600 ms of the cut change nothing, the one at 600 ms cuts again
  // (silently, since the last message is less than 10 s old).
  EXPECT_EQ(link.probe(200 * kMs, 50 * kMs), std::nullopt);
  EXPECT_EQ(link.probe(200 * kMs, 50 * kMs), std::nullopt);
  EXPECT_EQ(*link.yield.pace(), cut);
  EXPECT_EQ(link.probe(200 * kMs, 50 * kMs), std::nullopt);
  EXPECT_LT(*link.yield.pace(), cut);
}

TEST(YieldIncrease, DelayAtTheFloorGrowsThePace) {
  // Nothing read at the cut puts the pace at the floor pace, above its last maximum of 0: each
  // second at the floor doubles the step, up to 8%.
  Link link;
  link.learn_floor(20 * kMs);
  ASSERT_TRUE(link.three(50 * kMs));
  ASSERT_EQ(*link.yield.pace(), kMinPace);
  const std::vector<double> steps = {0.004, 0.008, 0.016, 0.032, 0.064, 0.08, 0.08};
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const double before = *link.yield.pace();
    EXPECT_EQ(link.probe(1 * kS, 20 * kMs), std::nullopt);
    EXPECT_NEAR(*link.yield.pace() / before - 1, steps[i], 1e-12);
  }
}

TEST(YieldIncrease, UnderItsLastMaximumThePaceClimbsInProportion) {
  Link link;
  link.throughput = 10e6;
  link.learn_floor(20 * kMs);
  ASSERT_TRUE(link.three(50 * kMs));  // 8.5 MB/s, from a maximum of 10 MB/s
  const double cut = *link.yield.pace();
  link.throughput = 0;
  EXPECT_EQ(link.probe(1 * kS, 20 * kMs), std::nullopt);
  EXPECT_NEAR(*link.yield.pace() / cut - 1, 0.15 * 0.08, 1e-9);
}

TEST(YieldIncrease, ThePaceIsLiftedAt1_25e9) {
  Link link;
  link.throughput = 1.5e9;
  link.learn_floor(20 * kMs);
  ASSERT_TRUE(link.three(46 * kMs));  // 26 ms of added delay: 1.5e9 x 0.87 = 1.305e9
  ASSERT_NEAR(*link.yield.pace(), 1.305e9, 1);
  EXPECT_EQ(link.probe(1 * kS, 20 * kMs), std::optional<std::string>("upload pace lifted: delay at floor 20 ms for 0 s"));
  EXPECT_EQ(link.yield.pace(), std::nullopt);
}

TEST(YieldLostProbes, TheFifthInARowDropsThePaceAndTheSixthIsSilent) {
  struct Case {
    bool paced;
    const char* message;
  };
  for (const Case& c : {Case{true, "upload delay probe lost 5 in a row, pace 68.0 Mbps dropped; not yielding until it answers"},
                        Case{false, "upload delay probe lost 5 in a row; not yielding until it answers"}}) {
    SCOPED_TRACE(c.message);
    Link link;
    link.throughput = 10e6;
    link.learn_floor(20 * kMs);
    if (c.paced) {
      ASSERT_TRUE(link.three(50 * kMs));
    }
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(link.lost(200 * kMs), std::nullopt) << i;
    EXPECT_EQ(link.lost(200 * kMs), std::optional<std::string>(c.message));
    EXPECT_EQ(link.yield.pace(), std::nullopt);
    EXPECT_EQ(link.yield.lost_in_a_row(), 5u);
    EXPECT_EQ(link.lost(2 * kS), std::nullopt);
    // No pause starts while the probe is lost, however long since the last one.
    EXPECT_EQ(link.begin(90 * kS), std::nullopt);
    EXPECT_EQ(link.yield.pause_end(), std::nullopt);
    // The first answer resumes normal work.
    link.probe(2 * kS, 20 * kMs);
    EXPECT_EQ(link.yield.lost_in_a_row(), 0u);
    EXPECT_EQ(link.yield.pause_end(), link.now + 400 * kMs);
  }
}

TEST(YieldIdle, ThreeSecondsClearTheShortTermSamplesAndThreeMinutesThePace) {
  struct Case {
    Nanos idle;
    bool cuts_at_once;  // the three delayed round trips before the gap still count
    std::optional<std::string> message;
  };
  const std::vector<Case> cases = {
      {2 * kS + 999 * kMs, true, std::nullopt},
      {3 * kS, false, std::nullopt},
      {180 * kS, false, std::string("upload pace 68.0 Mbps dropped: nothing measured for 180 s")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.idle);
    Link link;
    link.throughput = 10e6;
    link.learn_floor(20 * kMs);
    ASSERT_TRUE(link.three(50 * kMs));
    const double cut = *link.yield.pace();
    EXPECT_EQ(link.probe(c.idle, 50 * kMs), c.message);
    if (c.idle >= 180 * kS) {
      EXPECT_EQ(link.yield.pace(), std::nullopt);
      // The floor went with it: this path's 60 ms is learnt afresh in the pause that starts at
      // once, and 70 ms round trips are clear over it.
      EXPECT_EQ(link.yield.pause_end(), link.now + 400 * kMs);
      link.probe(250 * kMs, 60 * kMs);
      EXPECT_EQ(link.three(70 * kMs), std::nullopt);
      EXPECT_EQ(link.yield.pace(), std::nullopt);
      // And a new pass starts a new ramp, though the cut had ended the last one.
      link.begin(100 * kMs);
      EXPECT_EQ(link.yield.ramp().deadline, link.now + 2 * kS);
    } else if (c.cuts_at_once) {
      EXPECT_LT(*link.yield.pace(), cut);
    } else {
      // Three new round trips are needed before the delay counts again.
      link.probe(200 * kMs, 50 * kMs);
      EXPECT_EQ(*link.yield.pace(), cut);
      link.probe(200 * kMs, 50 * kMs);
      EXPECT_LT(*link.yield.pace(), cut);
    }
  }
}

TEST(YieldPause, OnlyRoundTripsLateInAPauseTeachTheFloor) {
  struct Case {
    Nanos into_pause;
    bool learns;
  };
  for (const Case& c : {Case{100 * kMs, false}, Case{199 * kMs, false}, Case{200 * kMs, true}, Case{250 * kMs, true}}) {
    SCOPED_TRACE(c.into_pause);
    Link link;
    link.throughput = 10e6;
    link.begin();
    link.probe(c.into_pause, 20 * kMs);
    link.probe(450 * kMs - c.into_pause, 50 * kMs);  // the pause is over
    link.probe(200 * kMs, 50 * kMs);
    const std::optional<std::string> message = link.probe(200 * kMs, 50 * kMs);
    if (c.learns) {
      EXPECT_EQ(message, std::optional<std::string>("upload pace unpaced -> 68.0 Mbps: added delay 30 ms over floor 20 ms"));
    } else {
      EXPECT_EQ(message, std::nullopt);
      EXPECT_EQ(link.yield.pace(), std::nullopt);
    }
  }
}

TEST(YieldPause, PausesComeEvery10SecondsThriceWhileNoFloorIsKnownThenEvery90) {
  Link link;
  const std::vector<std::pair<Nanos, bool>> begins = {
      {0, true},         {5 * kS, false},   {4999 * kMs, false}, {1 * kMs, true},
      {10 * kS, true},   {10 * kS, false},  {79 * kS, false},    {1 * kS, true},
  };
  for (size_t i = 0; i < begins.size(); ++i) {
    SCOPED_TRACE(i);
    link.begin(begins[i].first);
    EXPECT_EQ(link.yield.pause_end().has_value(), begins[i].second);
  }
  // Once a floor is known the spacing is 90 s from the start.
  Link learnt;
  learnt.learn_floor(20 * kMs);
  learnt.begin(10 * kS);
  EXPECT_EQ(learnt.yield.pause_end(), std::nullopt);
  learnt.begin(80 * kS - 250 * kMs);
  EXPECT_EQ(learnt.yield.pause_end(), learnt.now + 400 * kMs);
}

TEST(YieldFloor, SamplesAgeOutAfter180SecondsUnlessThePaceNeedsTheLast) {
  for (bool paced : {true, false}) {
    SCOPED_TRACE(paced);
    Link link;
    link.throughput = 10e6;
    link.learn_floor(20 * kMs);
    if (paced) {
      ASSERT_TRUE(link.three(50 * kMs));
    }
    const std::optional<double> pace = link.yield.pace();
    // Every 2 s a round trip 20 ms over the floor: the pace holds, no pause catches a round
    // trip, and the floor sample grows old.
    while (link.now < 1000 * kS + 182 * kS) link.probe(2 * kS, 40 * kMs);
    EXPECT_EQ(link.yield.pace(), pace);
    link.three(50 * kMs);
    if (paced) {
      EXPECT_LT(*link.yield.pace(), *pace);  // still measured over the kept floor
    } else {
      EXPECT_EQ(link.yield.pace(), std::nullopt);  // no floor to measure over
    }
  }
}

TEST(YieldPath, AnotherAddressForgetsTheFloorAndPausesAtOnce) {
  struct Case {
    std::optional<std::string> next;
    bool changes;
  };
  const std::vector<Case> cases = {
      {"192.0.2.11", true},
      {"2001:db8::10", true},
      {"192.0.2.10", false},
      {std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next.value_or("unknown"));
    Link link;
    link.throughput = 10e6;
    link.learn_floor(20 * kMs);
    ASSERT_TRUE(link.three(50 * kMs));
    const double cut = *link.yield.pace();
    link.path = c.next;
    const std::optional<std::string> message = link.probe(1 * kS, 60 * kMs);
    if (!c.changes) {
      EXPECT_EQ(message, std::nullopt);
      EXPECT_EQ(link.yield.pause_end(), std::nullopt);
      continue;
    }
    EXPECT_EQ(message, "upload path changed (192.0.2.10 -> " + *c.next + "): relearning the latency floor");
    EXPECT_EQ(link.yield.pause_end(), link.now + 400 * kMs);
    EXPECT_EQ(*link.yield.pace(), cut);
    EXPECT_EQ(link.yield.ramp().count, 2u);
    EXPECT_EQ(link.yield.ramp().deadline, link.now + 2 * kS);
    EXPECT_FALSE(link.yield.ramp_released());
    // The new path's floor is 60 ms: 70 ms round trips are clear there, though 50 ms over the old one.
    link.probe(250 * kMs, 60 * kMs);
    EXPECT_EQ(link.three(70 * kMs), std::nullopt);
    EXPECT_GT(*link.yield.pace(), cut);
  }
}

TEST(YieldRamp, ClearReadingsWhileUnpacedDoubleTheStreamsUntilTheRampEnds) {
  Link link;
  link.learn_floor(20 * kMs);
  EXPECT_EQ(link.yield.ramp().count, 2u);
  EXPECT_EQ(link.yield.ramp().deadline, link.now - 250 * kMs + 2 * kS);
  link.probe(200 * kMs, 20 * kMs);
  link.probe(100 * kMs, 20 * kMs);
  EXPECT_EQ(link.yield.ramp().count, 2u);  // two recent round trips are not a reading yet
  for (uint32_t count : {4u, 8u, 16u}) {
    link.probe(100 * kMs, 20 * kMs);
    EXPECT_EQ(link.yield.ramp().count, count);
    EXPECT_TRUE(link.yield.ramp().deadline);
  }
  // One round trip 15 ms over the floor among the three: 30 ms of spread is not clear.
  link.probe(100 * kMs, 35 * kMs);
  EXPECT_EQ(link.yield.ramp().count, 16u);
  for (int i = 0; i < 2; ++i) link.probe(100 * kMs, 20 * kMs);
  EXPECT_EQ(link.yield.ramp().count, 16u);
  link.probe(100 * kMs, 20 * kMs);
  EXPECT_EQ(link.yield.ramp().count, 32u);
  EXPECT_EQ(link.yield.ramp().deadline, std::nullopt);
  EXPECT_TRUE(link.yield.ramp_released());
  link.begin(1 * kS);
  EXPECT_EQ(link.yield.ramp().count, 32u);
  EXPECT_EQ(link.yield.ramp().deadline, std::nullopt);
}

TEST(YieldRamp, TheOwnersReleaseIsReportedByTheNextAgeing) {
  Link link;
  link.begin();
  link.yield.release_ramp("a message the owner left");
  EXPECT_EQ(link.yield.ramp().deadline, std::nullopt);
  EXPECT_TRUE(link.yield.ramp_released());
  EXPECT_EQ(link.begin(15 * kS), std::optional<std::string>("a message the owner left"));
  EXPECT_EQ(link.yield.ramp().deadline, std::nullopt);
  EXPECT_EQ(link.begin(1 * kS), std::nullopt);
}

}  // namespace
}  // namespace pelk::yielding
