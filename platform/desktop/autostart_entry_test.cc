/*
 * Follows the login entry from its path to its file: which configuration home wins, what a written
 * entry holds, when it counts as registered and what a failed write answers. The file tests use
 * temporary folders, so the real login items are left alone.
 */
#include "platform/desktop/autostart_entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/temp_dir.h"

namespace pelk::desktop {
namespace {

// Only the absolute configuration home is used; the null, empty and relative ones all lead to
// ".config" under the home.
TEST(AutostartEntry, ThePathFollowsTheConfigHome) {
  EXPECT_EQ(autostartEntryPath("/x/cfg", "/home/ana"), "/x/cfg/autostart/pelkdrive.desktop");
  EXPECT_EQ(autostartEntryPath(nullptr, "/home/ana"), "/home/ana/.config/autostart/pelkdrive.desktop");
  EXPECT_EQ(autostartEntryPath("", "/home/ana"), "/home/ana/.config/autostart/pelkdrive.desktop");
  EXPECT_EQ(autostartEntryPath("rel/cfg", "/home/ana"), "/home/ana/.config/autostart/pelkdrive.desktop");
}

TEST(AutostartEntry, WrittenWholeAndRegisteredUnlessHidden) {
  pelk::testing::TempDir dir{"autostart"};
  const std::string path = dir.path() + "/cfg/autostart/pelkdrive.desktop";
  // Neither the file nor its folders exist yet, which reads as not registered; the write below has
  // to make both folder levels.
  EXPECT_FALSE(autostartRegistered(path));
  EXPECT_EQ(writeAutostartEntry(path, "/opt/pelk drive/pelkDrive"), std::nullopt);
  EXPECT_TRUE(autostartRegistered(path));
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // The space in the program path forces the quotes, and the line feed in the pattern shows that
  // nothing follows them.
  EXPECT_NE(text.find("Exec=\"/opt/pelk drive/pelkDrive\"\n"), std::string::npos) << text;
  EXPECT_FALSE(std::filesystem::exists(path + ".writing"));
  // The unnamed stream is destroyed at the end of this statement, so the text is on file before
  // the next line reads it.
  std::ofstream(path) << "[Desktop Entry]\nHidden=true\n";
  EXPECT_FALSE(autostartRegistered(path));
}

TEST(AutostartEntry, AFolderThatCannotBeMadeSaysWhy) {
  pelk::testing::TempDir dir{"autostart"};
  // A file where the folder should be stops even root.
  std::ofstream(dir.path() + "/autostart") << "not a folder";
  // The entry's parent is a plain file, so the write fails at making the folder, before any
  // temporary is opened.
  const auto why = writeAutostartEntry(dir.path() + "/autostart/pelkdrive.desktop", "/bin/true");
  ASSERT_TRUE(why);
  EXPECT_FALSE(why->empty());
  EXPECT_FALSE(autostartRegistered(dir.path() + "/autostart/pelkdrive.desktop"));
}

}  // namespace
}  // namespace pelk::desktop
