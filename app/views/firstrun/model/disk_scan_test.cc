// The storage screen's disks from recorded mount lines and capacities: what is listed, what each
// disk is told, the order, and the default disk for a cache root.
#include "app/views/firstrun/model/disk_scan.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include "testing/loop_disk.h"

namespace pelk::app::views::firstrun {
namespace {

// mountinfo lines: id parent major:minor root mount-point options - fstype source super-options.
constexpr const char* kMounts =
    "21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "30 21 8:17 / /media/u/Ext rw,nosuid shared:2 - ext4 /dev/sdb1 rw\n"
    "31 21 8:33 / /media/u/Archive ro,nosuid shared:3 - ext4 /dev/sdc1 ro\n"
    "32 21 8:49 / /run/media/u/Win rw,nosuid shared:4 - ntfs3 /dev/sdd1 rw\n"
    "33 21 0:50 / /Volumes/Team rw shared:5 - nfs server:/team rw\n"
    "34 21 8:65 / /srv/data rw shared:6 - ext4 /dev/sde1 rw\n"
    "35 21 8:81 / /VolumesX rw shared:7 - ext4 /dev/sdf1 rw\n"
    "36 21 8:97 / /mnt/\\303\\251t\\303\\251 rw shared:8 - ext4 /dev/sdg1 rw\n";

platform::VolumeProbe recorded(std::string mounts) {
  platform::VolumeProbe probe;
  probe.mountinfo = [mounts] { return IoResult<std::string>(mounts); };
  probe.capacity = [](const std::string& path) {
    static const std::map<std::string, platform::Capacity> figures = {
        {"/", {1'000'000'000'000, 250'000'000'000, false}},
        {"/media/u/Ext", {2'000'000'000'000, 1'500'000'000'000, false}},
        {"/media/u/Archive", {500'000'000'000, 100'000'000'000, true}},
        {"/run/media/u/Win", {500'000'000'000, 400'000'000'000, false}},
        {"/Volumes/Team", {0, 0, false}},
        {"/srv/data", {500'000'000'000, 400'000'000'000, false}},
        {"/VolumesX", {500'000'000'000, 400'000'000'000, false}},
        {"/mnt/\xC3\xA9t\xC3\xA9", {64'000'000'000, 60'000'000'000, false}},
    };
    return IoResult<platform::Capacity>(figures.at(path));
  };
  probe.device = [](const std::string& path) { return IoResult<dev_t>(static_cast<dev_t>(path.size())); };
  return probe;
}

TEST(DiskScanTest, ListsThisDeviceFirstThenEachDiskByNameWithWhyItCannotBeUsed) {
  const auto disks = scanDisks(recorded(kMounts), "Computer");
  using K = FRDisk::Kind;
  const std::vector<FRDisk> expected = {
      {"/", "Computer", K::thisDevice, 250'000'000'000, 1'000'000'000'000, std::nullopt},
      {"/media/u/Archive", "Archive", K::external, 100'000'000'000, 500'000'000'000, std::string(kReadOnlyLine)},
      {"/media/u/Ext", "Ext", K::external, 1'500'000'000'000, 2'000'000'000'000, std::nullopt},
      {"/Volumes/Team", "Team", K::external, std::nullopt, std::nullopt, std::string(kNetworkShareLine)},
      {"/run/media/u/Win", "Win", K::external, 400'000'000'000, 500'000'000'000, std::string(kNtfsLine)},
      // A name beyond ASCII sorts by its code points, after every ASCII one.
      {"/mnt/\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", K::external, 60'000'000'000, 64'000'000'000, std::nullopt},
  };
  EXPECT_EQ(disks, expected);
}

// A second disk of this computer's own counts as this device's, after the one the system runs from
// whatever their names; a disk the check is not asked about (a network share) stays added.
TEST(DiskScanTest, AnInternalDiskIsThisDevicesAfterTheSystemsOwn) {
  std::vector<dev_t> asked;
  const dev_t ete = static_cast<dev_t>(std::string("/mnt/\xC3\xA9t\xC3\xA9").size());
  const auto disks = scanDisks(recorded(kMounts), "Zed", {}, [&](dev_t device) {
    asked.push_back(device);
    return device == ete;
  });
  std::vector<std::pair<std::string, FRDisk::Kind>> seen;
  for (const FRDisk& d : disks) seen.emplace_back(d.id, d.kind);
  using K = FRDisk::Kind;
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, K>>{{"/", K::thisDevice},
                                                          {"/mnt/\xC3\xA9t\xC3\xA9", K::thisDevice},
                                                          {"/media/u/Archive", K::external},
                                                          {"/media/u/Ext", K::external},
                                                          {"/Volumes/Team", K::external},
                                                          {"/run/media/u/Win", K::external}}));
  EXPECT_EQ(std::count(asked.begin(), asked.end(), dev_t(std::string("/Volumes/Team").size())), 0);
}

// A disk's label names it; this computer's disk keeps its own name, and a network share is not
// asked for one.
TEST(DiskScanTest, ALabelNamesTheDiskItIsOn) {
  std::vector<dev_t> asked;
  const auto disks = scanDisks(recorded(kMounts), "Computer", [&](dev_t device) -> std::optional<std::string> {
    asked.push_back(device);
    if (device == dev_t(std::string("/media/u/Ext").size())) return "Studio SSD";
    if (device == dev_t(std::string("/media/u/Archive").size())) return std::string();
    return std::nullopt;
  });
  std::vector<std::string> names;
  for (const FRDisk& d : disks) names.push_back(d.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Computer", "Archive", "Studio SSD", "Team", "Win", "\xC3\xA9t\xC3\xA9"}));
  EXPECT_EQ(std::count(asked.begin(), asked.end(), dev_t(std::string("/Volumes/Team").size())), 0);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), dev_t(1)), 0) << "the root is not asked";
}

// A real ext4 disk on a loop device, mounted where added disks are, is listed with its figures, and
// gone once it is unmounted. Root only: it mounts, in a mount namespace of the test's own.
TEST(DiskScanTest, ALoopMountedDiskIsFoundAndGoesWhenUnmounted) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a disk needs root";
  ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << std::strerror(errno);
  ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
  const std::string parent = "/mnt/pelk-scan-" + std::to_string(::getpid());
  ASSERT_EQ(::mkdir(parent.c_str(), 0755), 0) << std::strerror(errno);
  std::vector<FRDisk> listed, after;
  {
    auto disk = pelk::testing::MountedDisk::make(pelk::testing::MountedDisk::Kind::ext4, parent, "Footage", 64 << 20);
    listed = scanDisks(platform::VolumeProbe::live(), "Computer");
    disk.unmount();
    after = scanDisks(platform::VolumeProbe::live(), "Computer");
  }
  ::rmdir((parent + "/Footage").c_str());
  ::rmdir(parent.c_str());
  const auto found = std::find_if(listed.begin(), listed.end(), [&](const FRDisk& d) { return d.id == parent + "/Footage"; });
  ASSERT_NE(found, listed.end());
  EXPECT_EQ(found->name, "Footage");
  EXPECT_EQ(found->kind, FRDisk::Kind::external);
  EXPECT_EQ(found->unusable, std::nullopt);
  ASSERT_TRUE(found->free && found->total);
  EXPECT_GT(*found->free, 0u);
  EXPECT_LE(*found->free, *found->total);
  EXPECT_LE(*found->total, uint64_t(64 << 20));
  EXPECT_EQ(listed.front().id, "/");
  EXPECT_TRUE(std::none_of(after.begin(), after.end(), [&](const FRDisk& d) { return d.id == parent + "/Footage"; }));
}

TEST(DiskScanTest, AnUnreadableMountTableListsNothing) {
  platform::VolumeProbe probe = recorded("");
  probe.mountinfo = [] { return IoResult<std::string>(Err(IoError{EACCES, "mountinfo"})); };
  EXPECT_TRUE(scanDisks(probe, "Computer").empty());
}

TEST(DiskScanTest, TheDefaultDiskIsTheLongestUsablePrefixOfTheCacheRoot) {
  const auto disks = scanDisks(recorded(kMounts), "Computer");
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"/home/u/.cache/pelkDrive", "/"},
      {"/media/u/Ext/PELK", "/media/u/Ext"},
      {"/media/u/Ext", "/media/u/Ext"},
      {"/media/u/External/PELK", "/"},  // not inside Ext: "/media/u/Ext" is no prefix followed by "/"
      {"/run/media/u/Win/PELK", "/"},   // NTFS cannot be the default
      {"/media/u/Archive/PELK", "/"},   // nor a read-only disk
      {"relative/root", std::nullopt},
  };
  for (const auto& [root, expected] : cases) EXPECT_EQ(defaultDiskFor(disks, root), expected) << root;
  EXPECT_EQ(defaultDiskFor({}, "/home/u"), std::nullopt);
}

// The cache model hands on the daemon's report, one "label: folder" line per drive; the first run
// needs the folder, or the default disk is none and the storage card's key stays off.
TEST(DiskScanTest, AReportedCacheRootStandsForItsFirstDrivesFolder) {
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {std::nullopt, "/home/u"},
      {"Studio: /home/u/.local/share/pelkDrive/drives/studio", "/home/u/.local/share/pelkDrive/drives/studio"},
      {"Studio: /media/u/Ext/studio\nAtelier: /home/u/atelier", "/media/u/Ext/studio"},
      {"Notes: 2026: /home/u/notes", "/home/u/notes"},  // a label of its own with a colon
      {"/media/u/Ext/PELK", "/media/u/Ext/PELK"},
      {"", "/home/u"},
      {"Studio: relative/root", "/home/u"},
  };
  for (const auto& [reported, folder] : cases)
    EXPECT_EQ(cacheRootFolder(reported, "/home/u"), folder) << reported.value_or("<none>");
  const auto disks = scanDisks(recorded(kMounts), "Computer");
  EXPECT_EQ(defaultDiskFor(disks, cacheRootFolder(std::string("Studio: /media/u/Ext/studio"), "/home/u")),
            "/media/u/Ext");
}

}  // namespace
}  // namespace pelk::app::views::firstrun
