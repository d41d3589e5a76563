/*
 * Checks the label lookup against real block device nodes made in a temporary folder, then the
 * cases that fall back to "this device". It needs root and is skipped otherwise.
 */
#include "platform/desktop/home_volume.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "testing/temp_dir.h"

namespace pelk::desktop {
namespace {

TEST(HomeVolume, IsTheLabelOfTheHomeFoldersDevice) {
  if (::geteuid() != 0) GTEST_SKIP() << "making device nodes needs root";
  pelk::testing::TempDir home;
  pelk::testing::TempDir labels;
  struct stat st {};
  ASSERT_EQ(::stat(home.path().c_str(), &st), 0);
  // The system's label links stand for block devices; nodes with the same numbers serve here.
  ASSERT_EQ(::mknod(labels.join("Other").c_str(), S_IFBLK | 0600, ::makedev(::major(st.st_dev) + 1, 77)), 0);
  // The file name holds the escape literally, as udev writes it, so this also tests the decoding.
  // "Other" has a different major number and must be passed over.
  ASSERT_EQ(::mknod(labels.join("Work\\x20Disk").c_str(), S_IFBLK | 0600, st.st_dev), 0);
  EXPECT_EQ(volumeLabelOf(home.path(), labels.path()), "Work Disk");

  // From here nothing matches: first only "Other" is left, then the labels folder is missing, then
  // the folder asked about.
  ASSERT_EQ(::unlink(labels.join("Work\\x20Disk").c_str()), 0);
  EXPECT_EQ(volumeLabelOf(home.path(), labels.path()), "this device");
  EXPECT_EQ(volumeLabelOf(home.path(), labels.join("missing")), "this device");
  EXPECT_EQ(volumeLabelOf(home.join("missing"), labels.path()), "this device");
  // This one reads the computer's own labels, so its value cannot be known here, only that there
  // is one.
  EXPECT_FALSE(homeVolumeName().empty());
}

}  // namespace
}  // namespace pelk::desktop
