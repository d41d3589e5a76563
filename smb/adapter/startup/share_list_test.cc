/*
 * Checks the list's bytes and how they reach the disk, with real files in a temporary folder. Two
 * tests occupy the `.next` name beforehand: a link there is replaced, while a folder stops the
 * write and leaves the old list in place.
 */
#include "smb/adapter/startup/share_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter {
namespace {

using namespace std::string_literals;

TEST(ShareList, IsEachDriveIdAndShareNameNulEndedInIdOrder) {
  EXPECT_EQ(share_list_bytes({}), "");
  // B2 is given first, but the map puts A1 ahead of it. The `s` suffix keeps the NULs inside the
  // literal.
  EXPECT_EQ(share_list_bytes({{"B2", "Docs-B2"}, {"A1", "Docs"}}), "A1\0Docs\0B2\0Docs-B2\0"s);
}

TEST(ShareList, IsWrittenPrivateAndNeverThroughALink) {
  pelk::testing::TempDir tmp("share-list");
  const std::string path = tmp.join("smb-shares");
  // Another account's link where the temporary goes: its target is left alone.
  const std::string elsewhere = tmp.write("elsewhere", "keep");
  ASSERT_EQ(::symlink(elsewhere.c_str(), (path + ".next").c_str()), 0);
  // With an empty mask, the 0600 found below must come from the code and not from the mask.
  const mode_t old_mask = ::umask(0);
  publish_shares(path, {{"A1", "Docs"}});
  ::umask(old_mask);
  EXPECT_EQ(*platform::read_file(path), "A1\0Docs\0"s);
  struct stat st {};
  // lstat does not follow links, so a link at `path` would fail the regular-file check.
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(*platform::read_file(elsewhere), "keep");
  EXPECT_FALSE(std::filesystem::exists(path + ".next"));

  forget_last_run_shares(tmp.path());
  EXPECT_EQ(*platform::read_file(path), "");
}

TEST(ShareList, AFailedWriteIsSaidAndLeavesTheOldList) {
  pelk::testing::TempDir tmp("share-list-fail");
  const std::string path = tmp.join("smb-shares");
  publish_shares(path, {{"A1", "Docs"}});
  // The temporary cannot be made where a folder holds its name.
  ASSERT_EQ(::mkdir((path + ".next").c_str(), 0700), 0);
  // unlink refuses a folder with an error other than ENOENT, so `write_list` gives up before it
  // opens anything.
  tmp.write("smb-shares.next/inside", "x");
  pelk::testing::StderrCapture err;
  publish_shares(path, {{"A1", "Docs"}, {"B2", "Docs-B2"}});
  EXPECT_EQ(*platform::read_file(path), "A1\0Docs\0"s);
  ASSERT_EQ(err.lines().size(), 1u);
  // The system's reason follows the parenthesis and is left out of the comparison.
  EXPECT_EQ(err.lines()[0].rfind("pelkos-smb: could not write " + path + " (", 0), 0u) << err.text();
  EXPECT_NE(err.lines()[0].find("); the app mounts only a drive listed there, so a drive served since it was last "
                                "written will not mount"),
            std::string::npos);
}

}  // namespace
}  // namespace pelk::smb::adapter
