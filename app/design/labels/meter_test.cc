/*
 * Checks the meter arithmetic with a table of fractions on a 100-wide bar, where the fill is
 * clamped and the percent is not, then checks when the sheen runs and where its band stands.
 */
#include "app/design/labels/meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pelk::design {
namespace {

TEST(MeterBar, FillClampsAndPercentReadsTheUnclampedFraction) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double fraction;
    double fill;  // of a 100-wide bar
    const char* percent;
  } cases[] = {
      {0.5, 50, "50 percent"},       {1.5, 100, "150 percent"},   {-0.2, 0, "-20 percent"},
      {0.999, 99.9, "99 percent"},   {0, 0, "0 percent"},         {1, 100, "100 percent"},
      {std::nan(""), 100, "0 percent"}, {0.29, 29, "29 percent"},   {-0.29, 0, "-29 percent"},
  };
  for (const auto& c : cases) {
    // 0.29 * 100 falls a hair short of 29 in binary; this comparison allows a few units in the
    // last place.
    EXPECT_DOUBLE_EQ(meterFill(100, c.fraction), c.fill) << c.fraction;
    EXPECT_EQ(meterPercentText(c.fraction), c.percent) << c.fraction;
  }
  EXPECT_EQ(meterFill(100, inf), 100);
  EXPECT_EQ(meterFill(100, -inf), 0);
}

TEST(MeterBar, SheenRunsOnlyOnALiveFillWiderThanEight) {
  EXPECT_FALSE(meterSheenRuns(true, false, meterFill(96, 0.08)));  // 7.68
  EXPECT_TRUE(meterSheenRuns(true, false, meterFill(96, 0.1)));    // 9.6
  // The limit itself does not run, as the comparison is strict.
  EXPECT_FALSE(meterSheenRuns(true, false, 8));
  EXPECT_FALSE(meterSheenRuns(true, true, 50));
  EXPECT_FALSE(meterSheenRuns(false, false, 50));

  // From -16 to the fill's width, again every 1.8 seconds.
  EXPECT_DOUBLE_EQ(meterSheenOffset(0, 50), -16);
  // Half a period: 0.5 * (50 + 16) - 16 = 17.
  EXPECT_DOUBLE_EQ(meterSheenOffset(0.9, 50), 17);
  // A thousand whole periods drop out in the modulo, leaving only rounding error.
  EXPECT_NEAR(meterSheenOffset(1.8 * 1000 + 0.9, 50), 17, 1e-9);
  // Just before the wrap the band is almost at 50; the next period starts again from -16.
  EXPECT_NEAR(meterSheenOffset(1.79999999, 50), 50, 1e-5);
}

}  // namespace
}  // namespace pelk::design
