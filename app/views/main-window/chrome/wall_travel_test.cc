// The islands' rule over runs of offsets, one offset per bounds change, each run with the hidden
// flag expected after every offset it sees.
#include "app/views/main-window/chrome/wall_travel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelk::app::views {
namespace {

struct Step {
  double y;
  bool hidden;  // after seeing y
};

struct OffsetRun {
  const char* name;
  std::vector<Step> steps;
  bool counting = true;
  bool screenReader = false;
};

// Steps of `by` from `from` (exclusive) to `to` (inclusive), hidden from `hiddenFrom` on (inclusive;
// an offset the run never reaches for none), else shown.
std::vector<Step> steps(double from, double to, double by, double hiddenFrom, bool hiddenBefore = false) {
  std::vector<Step> out;
  for (double y = from + by; by > 0 ? y <= to : y >= to; y += by) {
    const bool reached = by > 0 ? y >= hiddenFrom : y <= hiddenFrom;
    out.push_back({y, hiddenBefore != reached});
  }
  return out;
}

std::vector<Step> join(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

constexpr double never = 1e9;

TEST(WallTravel, RunsOfOffsets) {
  const std::vector<OffsetRun> runs = {
      // Only steps ending beyond 80 count, each with its full length (80 to 90 counts 10); the
      // travel must pass 48.
      {"ten-point steps hide at 130", steps(0, 200, 10, 130)},
      {"a long step out of the top zone counts whole", {{60, false}, {130, true}}},
      {"exactly 48 does not hide", {{80, false}, {128, false}, {129, true}}},
      // From hidden at 130: up 24 keeps them hidden, one more point shows them.
      {"up 24 does not show", join(steps(0, 130, 10, 130), {{106, true}})},
      {"up 25 shows", join(steps(0, 130, 10, 130), {{106, true}, {105, false}})},
      // Up 20, down 1 (the count restarts at +1), up 10: 29 up in all, but only 10 since the turn;
      // 24 since the turn keeps them hidden, 25 shows them.
      {"a downward step restarts the count",
       join(steps(0, 130, 10, 130), {{110, true}, {111, true}, {101, true}, {87, true}, {86, false}})},
      // Shown islands keep their travel through the top zone: 40 + 40 hides at 90.
      {"the top zone keeps a shown travel", {{80, false}, {120, false}, {50, false}, {90, true}}},
      // Hidden islands come back in the top zone, and the travel starts again from nothing there.
      {"the top zone shows hidden islands",
       join(steps(0, 130, 10, 130), {{80, false}, {120, false}, {128, false}, {129, true}})},
      {"scrolling back up shows, then down hides again",
       join(join(steps(0, 130, 10, 130), steps(130, 100, -10, 100, true)), steps(100, 150, 10, 150))},
      {"a screen reader never lets them hide", steps(0, 400, 10, never), true, true},
      {"not counting never hides", steps(0, 400, 10, never), false},
  };
  for (const OffsetRun& run : runs) {
    SCOPED_TRACE(run.name);
    WallTravel wall;
    for (const Step& s : run.steps) {
      wall.see(s.y, run.counting, run.screenReader);
      ASSERT_EQ(wall.hidden, s.hidden) << "at " << s.y;
      ASSERT_EQ(wall.lastY, s.y);
    }
  }
}

TEST(WallTravel, TravelAsItStands) {
  struct Case {
    const char* name;
    std::vector<double> ys;
    double travel;
  };
  const std::vector<Case> cases = {
      {"down adds up", {90, 100, 120}, 40},
      {"a turn starts from the turning step", {100, 120, 110}, -10},
      {"the top zone leaves a shown travel", {120, 60}, 40},
      {"standing still adds nothing", {100, 100, 100}, 20},
      {"hiding clears it", {100, 149}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WallTravel wall;
    wall.lastY = 80;  // at the end of the top zone
    for (double y : c.ys) wall.see(y, true, false);
    EXPECT_EQ(wall.travel, c.travel);
  }
}

TEST(WallTravel, NotCountingKeepsTheLastOffsetOnly) {
  WallTravel wall;
  for (double y = 10; y <= 300; y += 10) wall.see(y, false, false);
  EXPECT_EQ(wall.lastY, 300);
  EXPECT_EQ(wall.travel, 0);
  EXPECT_FALSE(wall.hidden);
  // Counting again, the scrolling done meanwhile is not counted: 40 more is not enough.
  wall.see(340, true, false);
  EXPECT_FALSE(wall.hidden);
  EXPECT_EQ(wall.travel, 40);
  wall.see(349, true, false);
  EXPECT_TRUE(wall.hidden);
}

}  // namespace
}  // namespace pelk::app::views
