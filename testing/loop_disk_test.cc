// A disk unplugged and plugged in again keeps its files, also while another process's mount
// namespace holds a copy of its mount (as the tests that run in namespaces of their own do, beside
// it): the unmount here then ends neither the file system nor its writeback. A cap on a disk's
// writes follows it through plug_in and never outlives its loop device.
#include "testing/loop_disk.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "testing/child_program.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

namespace pelk::testing {
namespace {

std::string mountNamespaceOf(const std::string& pid) {
  std::error_code failed;
  return std::filesystem::read_symlink("/proc/" + pid + "/ns/mnt", failed).string();
}

TEST(MountedDisk, AnUnpluggedDiskComesBackWithItsFilesWhileAnotherNamespaceHoldsItsMount) {
  if (::geteuid() != 0) GTEST_SKIP() << "loop devices and mounts need root";
  TempDir parent("loop-disk");
  MountedDisk disk = MountedDisk::make(MountedDisk::Kind::ext4, parent.path(), "Studio", 32 << 20);
  const std::string file = disk.path() + "/take.txt";
  // Written as a plain write leaves it, in the page cache (no sync of its own).
  { std::ofstream(file) << "the take\n"; }

  const pid_t holder = spawn_program({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sleep", "600"},
                                     {}, parent.path());
  ASSERT_GT(holder, 0);
  // The copy exists once the child runs in a namespace of its own.
  const bool held = eventually([&] {
    const std::string theirs = mountNamespaceOf(std::to_string(holder));
    return !theirs.empty() && theirs != mountNamespaceOf("self");
  });

  if (held) {
    disk.unplug();
    disk.plug_in();
  }
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ASSERT_TRUE(held) << "the holder never had a mount namespace of its own";
  EXPECT_EQ(platform::read_file(file).value_or("(missing)"), "the take\n");
}

// The write caps this process holds, one line per capped device (the blkio hierarchy's list).
std::string writeCaps() {
  std::ifstream in("/sys/fs/cgroup/blkio/blkio.throttle.write_bps_device");
  std::string all, line;
  while (std::getline(in, line))
    if (!line.empty()) all += line + "\n";
  return all;
}

// An image whose size is not whole sectors makes losetup warn beside the device it names: the
// disk still mounts, unplugs and comes back.
TEST(MountedDisk, AnImageOfPartSectorsMountsThoughLosetupWarns) {
  if (::geteuid() != 0) GTEST_SKIP() << "loop devices and mounts need root";
  TempDir parent("loop-disk");
  MountedDisk disk = MountedDisk::make(MountedDisk::Kind::ext4, parent.path(), "Odd", (32 << 20) + 100);
  { std::ofstream(disk.path() + "/take.txt") << "the take\n"; }
  disk.unplug();
  disk.plug_in();
  EXPECT_EQ(platform::read_file(disk.path() + "/take.txt").value_or(""), "the take\n");
}

// The label is what the system names the disk by, so it must be on the file system itself, read
// back from its device, for ext4 and btrfs alike; and it stays through an unplug.
TEST(MountedDisk, AnImageDiskCarriesTheLabelItWasGiven) {
  if (::geteuid() != 0) GTEST_SKIP() << "loop devices and mounts need root";
  TempDir parent("loop-disk");
  for (const auto kind : {MountedDisk::Kind::ext4, MountedDisk::Kind::btrfs}) {
    const std::string name = kind == MountedDisk::Kind::ext4 ? "four" : "tree";
    MountedDisk disk = MountedDisk::make(kind, parent.path(), name, 128 << 20, false, "Field Notes");
    disk.unplug();
    disk.plug_in();
    const CommandRun label = run_command("blkid -p -s LABEL -o value \"$(findmnt -no SOURCE '" + disk.path() + "')\"");
    EXPECT_EQ(label.out, "Field Notes\n") << name;
  }
}

TEST(MountedDisk, AWriteCapFollowsTheDiskAndIsTakenOffBeforeItsDeviceIsFreed) {
  if (::geteuid() != 0) GTEST_SKIP() << "loop devices and mounts need root";
  // The list read is the hierarchy root's, so this process must sit there.
  std::ifstream own("/proc/self/cgroup");
  std::string line;
  bool atRoot = false;
  while (std::getline(own, line))
    atRoot = atRoot || (line.size() > 8 && line.compare(line.size() - 8, 8, ":blkio:/") == 0);
  if (!atRoot || !std::filesystem::exists("/sys/fs/cgroup/blkio/blkio.throttle.write_bps_device"))
    GTEST_SKIP() << "the caps are read from the blkio hierarchy here";
  TempDir parent("loop-disk-cap");
  const std::string before = writeCaps();
  {
    MountedDisk disk = MountedDisk::make(MountedDisk::Kind::ext4, parent.path(), "Slow", 32 << 20);
    disk.throttle_writes(2'000'000);
    EXPECT_NE(writeCaps().find(" 2000000\n"), std::string::npos) << writeCaps();
    // A device number left capped would slow the next image that gets it.
    disk.unplug();
    EXPECT_EQ(writeCaps(), before);
    disk.plug_in();
    EXPECT_NE(writeCaps().find(" 2000000\n"), std::string::npos) << writeCaps();
  }
  EXPECT_EQ(writeCaps(), before);
}

}  // namespace
}  // namespace pelk::testing
