// The all-set card names a drive ready in Files and counts the others: only mounted drives count.
#include "app/views/firstrun/model/ready_drives.h"

#include <gtest/gtest.h>

namespace pelk::app::views::firstrun {
namespace {

// The rows separate "no drive to name" from "a drive that is not ready": an empty list gives no
// position, while two unmounted drives give position 0 with ready false.
TEST(ReadyDrivesTest, NamesAndCountsOnlyMountedDrives) {
  const struct {
    const char* name;
    std::vector<ListedDrive> drives;
    ReadyDrives ready;
  } cases[] = {
      {"no drives", {}, {std::nullopt, 0, false}},
      {"two drives, neither mounted", {{"Photos", false}, {"Footage", false}}, {0, 0, false}},
      {"one of two mounted, the second", {{"Photos", false}, {"Footage", true}}, {1, 0, true}},
      {"two of three mounted", {{"Photos", true}, {"Footage", false}, {"Notes", true}}, {0, 1, true}},
      {"all three mounted", {{"Photos", true}, {"Footage", true}, {"Notes", true}}, {0, 2, true}},
  };
  for (const auto& c : cases) {
    const ReadyDrives got = readyDrives(c.drives);
    // The fields are compared one by one, so a failure shows which of them is wrong. For Photos
    // and Notes mounted around Footage, shown is 0 and more is 1.
    EXPECT_EQ(got.shown, c.ready.shown) << c.name;
    EXPECT_EQ(got.more, c.ready.more) << c.name;
    EXPECT_EQ(got.ready, c.ready.ready) << c.name;
  }
}

}  // namespace
}  // namespace pelk::app::views::firstrun
