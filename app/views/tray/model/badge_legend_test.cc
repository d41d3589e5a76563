// The badge legend's rows: every badge but in use, in the badges' own order, each with its words.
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

TEST(BadgeLegend, TheWordsOfEachRow) {
  const struct {
    Badge badge;
    const char* title;
    const char* explanation;
  } cases[] = {
      {Badge::keptOffline, "Kept offline", "Kept on this device on purpose. Only you clear it."},
      {Badge::onThisMac, "On this device",
       "On this device because you opened it, so it plays offline for now. The cache clears it when it needs the room."},
      {Badge::onlineOnly, "Online only",
       "Not on this device. Opening it downloads it. Partly here still counts as online only."},
      {Badge::downloading, "Downloading", "Filling now. The wedge is how far it has got."},
      {Badge::uploading, "Uploading", "Saved here, not in the cloud yet. Leave this device awake until it clears."},
      {Badge::failed, "Could not download", "A download stopped short. Collect diagnostics from the menu to send us why."},
      {Badge::remoteUpload, "Uploading from another device",
       "Another device is still uploading this file. It shows here now and opens once the upload finishes."},
  };
  ASSERT_EQ(badgeLegendRows().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const BadgeLegendRow& row = badgeLegendRows()[i];
    EXPECT_EQ(row.badge, cases[i].badge) << i;
    EXPECT_EQ(row.title, cases[i].title) << i;
    EXPECT_EQ(row.explanation, cases[i].explanation) << i;
  }
}

}  // namespace
}  // namespace pelk::app::views
