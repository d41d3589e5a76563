// The badge legend's rows: every badge but in use, in the badges' own order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/views/tray/model/badge_legend.h"

namespace pelk::app::views {
namespace {

TEST(BadgeLegend, EveryBadgeButInUseInTheBadgesOrder) {
  std::vector<Badge> listed;
  for (const BadgeLegendRow& row : badgeLegendRows()) listed.push_back(row.badge);
  std::vector<Badge> expected;
  for (Badge b : kAllBadges)
    if (b != Badge::inUse) expected.push_back(b);
  EXPECT_EQ(listed, expected);
}

}  // namespace
}  // namespace pelk::app::views
