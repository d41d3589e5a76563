/*
 * Checks on real temporary folders that exchangeFolders swaps two trees, and that it leaves the
 * installed one alone when the staged one is missing.
 */
#include "app/updates/live/update_controller_live.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::app::updates {
namespace {

TEST(ExchangeFoldersTest, TwoFoldersTradePlacesInOneStep) {
  pelk::testing::TempDir dir("exchange");
  dir.write("opt/pelkDrive/bin/pelkDrive", "old");
  dir.write("opt/.pelkDrive.staged/bin/pelkDrive", "new");
  ASSERT_TRUE(exchangeFolders(dir.join("opt/.pelkDrive.staged"), dir.join("opt/pelkDrive")).ok());
  EXPECT_EQ(platform::read_file(dir.join("opt/pelkDrive/bin/pelkDrive")).value_or(""), "new");
  // The old build must survive under the staged name; a plain replacement would pass the check
  // above but fail here.
  EXPECT_EQ(platform::read_file(dir.join("opt/.pelkDrive.staged/bin/pelkDrive")).value_or(""), "old");
}

TEST(ExchangeFoldersTest, AMissingSideChangesNothingAndSaysWhy) {
  pelk::testing::TempDir dir("exchange");
  dir.write("opt/pelkDrive/bin/pelkDrive", "old");
  auto swapped = exchangeFolders(dir.join("opt/.pelkDrive.staged"), dir.join("opt/pelkDrive"));
  ASSERT_FALSE(swapped.ok());
  // This is the system's text for ENOENT, so the error has to carry the system's reason.
  EXPECT_NE(swapped.error().find("No such file or directory"), std::string::npos) << swapped.error();
  EXPECT_EQ(platform::read_file(dir.join("opt/pelkDrive/bin/pelkDrive")).value_or(""), "old");
}

}  // namespace
}  // namespace pelk::app::updates
