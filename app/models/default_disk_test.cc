// The default disk in real defaults files, the drives it marks placed, and the free-space figures.
#include <gtest/gtest.h>

#include "app/models/default_disk.h"
#include "platform/desktop/testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::app::models {
namespace {

// A defaults file in a temporary directory of its own, so no test sees another's keys. The
// directory is declared first because the defaults file lies inside it, and it is therefore
// destroyed last.
struct Stored {
  testing::TempDir dir;
  desktop::Defaults defaults{dir.join("defaults.json")};
  std::vector<std::string> placed() const {
    std::vector<std::string> out;
    // std::get throws on an item that is not text, so a wrongly typed entry fails the test instead
    // of being skipped.
    for (const auto& item : defaults.listValue(kPlacedDrivesKey).value_or(desktop::DefaultList{}))
      out.push_back(std::get<std::string>(item));
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST(DefaultDiskTest, SavingADiskRemembersItAndPlacesEveryDriveThere) {
  Stored s;
  // "d-a" is already placed and is saved again below, which shows that saving merges without
  // duplicates and keeps "d-old".
  ASSERT_TRUE(s.defaults.set(kPlacedDrivesKey, desktop::DefaultList{std::string("d-old"), std::string("d-a")}));
  ASSERT_TRUE(saveDefaultDisk("/mnt/Back", "Back", {"d-a", "d-b"}, s.defaults));
  EXPECT_EQ(s.defaults.textValue(kDefaultDiskKey), "/mnt/Back");
  EXPECT_EQ(s.defaults.textValue(kDefaultDiskNameKey), "Back");
  EXPECT_EQ(s.placed(), (std::vector<std::string>{"d-a", "d-b", "d-old"}));
  EXPECT_EQ(loadDefaultDisk(s.defaults), (DefaultDisk{"/mnt/Back", "Back"}));
  EXPECT_FALSE(needsDefaultDiskPlacement("d-a", s.defaults));
  EXPECT_TRUE(needsDefaultDiskPlacement("d-new", s.defaults));
  markPlacedDrive("d-new", s.defaults);
  EXPECT_FALSE(needsDefaultDiskPlacement("d-new", s.defaults));
}

TEST(DefaultDiskTest, ThisDevicesOwnDiskIsNoDefaultYetPlacesTheDrives) {
  Stored s;
  ASSERT_TRUE(saveDefaultDisk("/mnt/Back", "Back", {}, s.defaults));
  // The name "Home" comes without a path, so it must not be stored, and the name "Back" from the
  // first save must go.
  ASSERT_TRUE(saveDefaultDisk(std::nullopt, "Home", {"d-a"}, s.defaults));
  // The key holds an empty text rather than being absent; loading treats both as no default disk.
  EXPECT_EQ(s.defaults.textValue(kDefaultDiskKey), "");
  EXPECT_EQ(s.defaults.textValue(kDefaultDiskNameKey), std::nullopt);
  EXPECT_EQ(s.placed(), (std::vector<std::string>{"d-a"}));
  EXPECT_EQ(loadDefaultDisk(s.defaults), std::nullopt);
  // "d-new" was never placed, yet without a default disk there is nowhere to move it.
  EXPECT_FALSE(needsDefaultDiskPlacement("d-new", s.defaults));
}

TEST(DefaultDiskTest, ANamelessDiskIsNamedByItsMountPoint) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {{"/run/media/ana/Back", "Back"}, {"/mnt/Back/", "Back"}, {"/", "/"}, {"Back", "Back"}};
  for (const auto& c : cases) {
    Stored s;
    // Only the path is written, which forces the name to be taken from it.
    ASSERT_TRUE(s.defaults.set(kDefaultDiskKey, std::string(c.path)));
    EXPECT_EQ(loadDefaultDisk(s.defaults), (DefaultDisk{c.path, c.name})) << c.path;
  }
}

TEST(DefaultDiskTest, UsableFreeBytesWeighsTheTwoFigures) {
  const struct {
    std::optional<int64_t> important, available;
    std::optional<uint64_t> usable;
    bool logged;
  } cases[] = {
      {0, 5000, 5000, true},
      {std::nullopt, 5000, 5000, true},
      {std::nullopt, std::nullopt, std::nullopt, false},
      {0, std::nullopt, 0, false},
      {-4, -1, 0, false},
      {3000, 5000, 5000, false},
      {9000, 5000, 9000, false},
      {1, std::nullopt, 1, false},
  };
  for (const auto& c : cases) {
    // A fresh capture for each case keeps the line count from adding up across cases.
    desktop::testing::LogCapture log;
    EXPECT_EQ(usableFreeBytes(c.important, c.available, "/mnt/Back"), c.usable);
    EXPECT_EQ(log.matching("gave no important-usage figure").size(), c.logged ? 1u : 0u);
  }
  // Checks the whole line once, including the 0 shown for a figure that was given but is not
  // usable.
  desktop::testing::LogCapture log;
  usableFreeBytes(0, 5000, "/mnt/Back");
  EXPECT_EQ(log.matching("[storage] default: /mnt/Back: macOS gave no important-usage figure (0); using statfs free "
                         "space, 5000 bytes, which leaves out purgeable space")
                .size(),
            1u);
}

TEST(DefaultDiskTest, VolumeFreeBytesReadsTheDiskOrNothing) {
  testing::TempDir dir;
  EXPECT_TRUE(volumeFreeBytes(dir.path()).has_value());
  // The parent "gone" does not exist either, so statvfs fails and the result is none rather than
  // 0.
  EXPECT_EQ(volumeFreeBytes(dir.join("gone/away")), std::nullopt);
}

}  // namespace
}  // namespace pelk::app::models
