/*
 * Tests volume reading in two ways: against recorded mount lines replayed through a probe, and
 * against a real tmpfs. The recorded tests need no privileges and cover file system types, escapes
 * and path matching. The real mount goes through the default probe, needs root, and is skipped
 * without it.
 */
#include "platform/volumes.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>

#include "testing/temp_dir.h"

namespace pelk::platform {
namespace {

// Recorded lines, including kinds this kernel cannot mount.
const char* kMountinfo =
    "22 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
    "40 22 0:33 / /tmp rw,nosuid shared:2 - tmpfs tmpfs rw,size=100k\n"
    "41 22 8:17 / /media/Photo\\040Disk rw,nosuid - exfat /dev/sdb1 rw\n"
    "42 22 8:33 / /media/OLD ro,nosuid - vfat /dev/sdc1 ro\n"
    "43 22 0:50 / /mnt/share rw - cifs //server/share rw\n"
    "44 22 8:49 / /media/Win rw master:3 - ntfs3 /dev/sdd1 rw\n"
    "45 22 8:65 / /media/Mac rw - hfsplus /dev/sde1 rw\n"
    "garbage line\n";

// Answers fixed facts for each mount point. Its capacity leaves read_only false, so a read-only
// volume in these tests can only come from the "ro" in the mount options. The device number is
// just the length of the mount point.
VolumeProbe recorded() {
  VolumeProbe p;
  p.mountinfo = [] { return IoResult<std::string>(std::string(kMountinfo)); };
  p.capacity = [](const std::string& mp) {
    Capacity c;
    c.total_bytes = 1000;
    c.free_bytes = mp == "/media/OLD" ? 0 : 500;
    return IoResult<Capacity>(c);
  };
  p.device = [](const std::string& mp) { return IoResult<dev_t>(static_cast<dev_t>(mp.size())); };
  return p;
}

TEST(Volumes, RecordedMountLinesDecodeIntoVolumes) {
  auto vols = mounted_volumes(recorded());
  ASSERT_TRUE(vols);
  // Eight lines go in and seven volumes come out: "garbage line" has no separator and is dropped.
  ASSERT_EQ(vols->size(), 7u);
  // The rows follow the order of the recorded lines, since volumes are compared by index. The /tmp
  // row is local through the tmpfs rule, as its source is not under /dev/, and the cifs row shows
  // its own type as its kind name.
  struct Want {
    const char* mount_point;
    FsKind kind;
    const char* kind_name;
    bool local;
    bool read_only;
  } wants[] = {
      {"/", FsKind::journaled_native, "apfs", true, false},
      {"/tmp", FsKind::journaled_native, "apfs", true, false},
      {"/media/Photo Disk", FsKind::exfat, "exfat", true, false},
      {"/media/OLD", FsKind::msdos, "msdos", true, true},
      {"/mnt/share", FsKind::other, "cifs", false, false},
      {"/media/Win", FsKind::ntfs, "ntfs", true, false},
      {"/media/Mac", FsKind::hfs_plus, "hfs", true, false},
  };
  for (size_t i = 0; i < 7; ++i) {
    const Volume& v = (*vols)[i];
    EXPECT_EQ(v.mount_point, wants[i].mount_point);
    EXPECT_EQ(v.kind, wants[i].kind) << v.mount_point;
    EXPECT_EQ(kind_name(v.kind, v.fstype), wants[i].kind_name) << v.mount_point;
    EXPECT_EQ(v.local, wants[i].local) << v.mount_point;
    EXPECT_EQ(v.read_only, wants[i].read_only) << v.mount_point;
    EXPECT_EQ(v.boot, i == 0);
    EXPECT_EQ(v.purgeable_bytes, 0u);
  }
}

TEST(Volumes, PathBelongsToTheLongestMountPoint) {
  auto probe = recorded();
  EXPECT_EQ(volume_of("/media/Photo Disk/PELK Drive/x", probe)->mount_point, "/media/Photo Disk");
  // Shares the text of "/media/Photo Disk" but not a whole path component, so it falls back to the
  // root.
  EXPECT_EQ(volume_of("/media/Photo DiskX/y", probe)->mount_point, "/");
  EXPECT_EQ(volume_of("/tmp", probe)->mount_point, "/tmp");
}

TEST(Volumes, EscapesDecode) {
  // \011 is 8 + 1 = 9, a tab, and \134 is 64 + 24 + 4 = 92, a backslash.
  EXPECT_EQ(decode_mount_escapes("a\\040b\\011c\\134d"), "a b\tc\\d");
  // Two digits are too few for an escape, and the check must not read past the end.
  EXPECT_EQ(decode_mount_escapes("trailing\\04"), "trailing\\04");
}

// A real tmpfs with a space in its mount point, mounted read-write and then read-only.
class MountedTmpfs : public ::testing::Test {
 protected:
  void SetUp() override {
    // TearDown still runs after a skip, which is why it looks at mounted_ before unmounting.
    if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    point_ = dir_.join("My Disk");
    ASSERT_EQ(::mkdir(point_.c_str(), 0700), 0);
    ASSERT_EQ(::mount("tmpfs", point_.c_str(), "tmpfs", 0, "size=4m"), 0) << std::strerror(errno);
    mounted_ = true;
  }
  void TearDown() override {
    // MNT_DETACH takes the mount out of the tree even if something still uses it. TearDown runs
    // before the members are destroyed, so dir_ goes after the unmount.
    if (mounted_) ::umount2(point_.c_str(), MNT_DETACH);
  }
  testing::TempDir dir_;
  std::string point_;
  bool mounted_ = false;
};

TEST_F(MountedTmpfs, AppearsWithItsCapacityAndReadOnlyState) {
  // Nothing named "inside" was created, so this also covers a path that realpath cannot resolve.
  auto v = volume_of(point_ + "/inside");
  ASSERT_TRUE(v) << v.error().text;
  EXPECT_EQ(v->mount_point, point_);
  EXPECT_EQ(v->kind, FsKind::journaled_native);
  // The mount option size=4m is 4 << 20 = 4194304 bytes.
  EXPECT_EQ(v->total_bytes, 4u << 20);
  EXPECT_FALSE(v->read_only);
  struct stat st {};
  ASSERT_EQ(::stat(point_.c_str(), &st), 0);
  EXPECT_EQ(v->device, st.st_dev);

  // Changes the existing mount instead of adding a second one; the next volume_of reads the system
  // again and sees it.
  ASSERT_EQ(::mount("tmpfs", point_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=4m"), 0);
  EXPECT_TRUE(volume_of(point_)->read_only);
}

}  // namespace
}  // namespace pelk::platform
