// The disks offered to hold a drive: read from recorded mount tables (file systems this kernel
// may lack, network shares, the system's own mounts, disks mounted at several places), the disk
// holding the store and its fallbacks, and a real ext4 disk under /mnt with its label and figures.
#include "app/services/settings/live/local_disks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <map>
#include <set>

#include "platform/desktop/process_run.h"
#include "testing/loop_disk.h"
#include "testing/temp_dir.h"

namespace pelk::app::views {
namespace {

// Each disk's figures tell it apart: its mount point's length in gigabytes, a tenth of it free.
pelk::IoResult<platform::Capacity> figuresByLength(const std::string& mp) {
  platform::Capacity c;
  c.total_bytes = mp.size() * 1000000000ull;
  c.free_bytes = mp.size() * 100000000ull;
  return c;
}

const char* kMountinfo =
    "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
    "23 22 259:1 / /boot/efi rw,relatime shared:2 - vfat /dev/nvme0n1p1 rw\n"
    "24 22 0:25 / /run rw,nosuid shared:3 - tmpfs tmpfs rw,size=800000k\n"
    "25 22 7:0 / /snap/core22/1 ro,nodev shared:4 - squashfs /dev/loop0 ro\n"
    "41 22 8:17 / /run/media/me/CAM rw,nosuid - exfat /dev/sdb1 rw\n"
    "42 22 8:33 / /run/media/me/Win rw,nosuid - ntfs3 /dev/sdc1 rw\n"
    "43 22 8:49 / /media/me/Old rw,nosuid - fuseblk /dev/sdd1 rw,user_id=0\n"
    "44 22 8:65 / /media/me/Stick rw,nosuid - fuseblk /dev/sde1 rw,user_id=0\n"
    "45 22 0:50 / /mnt/share rw - cifs //server/share rw\n"
    "46 22 0:51 / /mnt/nfs rw - nfs4 server:/export rw\n"
    "47 22 8:81 / /mnt/Backup ro,relatime - ext4 /dev/sdf1 ro\n"
    "48 22 8:97 / /run/media/me/Spare rw,nosuid - ext4 /dev/sdg1 rw\n";

struct Recorded {
  std::string mountinfo = kMountinfo;
  std::map<std::string, dev_t> devices;
  std::map<dev_t, std::string> labels;
  std::set<dev_t> internal;
  std::map<dev_t, std::string> udev;
  std::set<std::string> unreachable;
  std::optional<std::string> container;

  Recorded() {
    for (const auto& [path, d] : std::map<std::string, dev_t>{
             {"/", makedev(259, 2)}, {"/boot/efi", makedev(259, 1)}, {"/run", makedev(0, 25)},
             {"/snap/core22/1", makedev(7, 0)}, {"/run/media/me/CAM", makedev(8, 17)},
             {"/run/media/me/Win", makedev(8, 33)}, {"/media/me/Old", makedev(8, 49)},
             {"/media/me/Stick", makedev(8, 65)}, {"/mnt/share", makedev(0, 50)}, {"/mnt/nfs", makedev(0, 51)},
             {"/mnt/Backup", makedev(8, 81)}, {"/run/media/me/Spare", makedev(8, 97)}})
      devices[path] = d;
    labels = {{makedev(8, 17), "CAM"}, {makedev(8, 65), "STICK"}, {makedev(8, 97), "Spare Disk"}};
    internal = {makedev(259, 2), makedev(259, 1)};
    udev = {{makedev(8, 49), "ntfs"}, {makedev(8, 65), "exfat"}};
  }

  LocalDisksProbe probe() const {
    LocalDisksProbe p;
    p.volumes.mountinfo = [m = mountinfo] { return pelk::IoResult<std::string>(m); };
    p.volumes.capacity = figuresByLength;
    p.volumes.device = [d = devices](const std::string& mp) { return pelk::IoResult<dev_t>(d.at(mp)); };
    p.label = [l = labels](const platform::Volume& v) -> std::optional<std::string> {
      auto it = l.find(v.device);
      return it == l.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    p.internal = [i = internal](dev_t d) -> std::optional<bool> { return i.count(d) > 0; };
    p.udevType = [u = udev](dev_t d) -> std::optional<std::string> {
      auto it = u.find(d);
      return it == u.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    p.writable = [](const platform::MountLine&) { return true; };
    p.reachable = [u = unreachable](const std::string& folder) { return u.count(folder) == 0; };
    p.homeName = [] { return std::string("this device"); };
    p.container = container;
    return p;
  }
};

DiskChoice disk(const std::string& name, const std::string& path, bool internal) {
  return {name, path.size() * 100000000ull, internal, true, path.size() * 1000000000ull, path};
}

TEST(LocalDisks, OffersLocalWritableDisksWherePeopleFindThem) {
  const LocalDisks::Listing got = LocalDisks::list("/home/me/.cache/pelk", Recorded().probe());
  // NTFS by either name, network shares and a read-only disk are left out and said to be; the
  // system's own mounts (/boot/efi, /run, a snap) are neither offered nor counted.
  EXPECT_EQ(got.eligible, (std::vector<DiskChoice>{disk("this device", "/", true),
                                                   disk("CAM", "/run/media/me/CAM", false),
                                                   disk("STICK", "/media/me/Stick", false),
                                                   disk("Spare Disk", "/run/media/me/Spare", false)}));
  EXPECT_TRUE(got.excluded);
  ASSERT_TRUE(got.current);
  EXPECT_EQ(*got.current, disk("this device", "/", true));
}

TEST(LocalDisks, NothingLeftOutWhenOnlyTheSystemsOwnMountsAreBesideTheDisks) {
  Recorded r;
  r.mountinfo =
      "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
      "23 22 259:1 / /boot/efi rw,relatime shared:2 - vfat /dev/nvme0n1p1 rw\n"
      "24 22 0:25 / /run rw,nosuid shared:3 - tmpfs tmpfs rw\n"
      "25 22 7:0 / /snap/core22/1 ro,nodev shared:4 - squashfs /dev/loop0 ro\n";
  const LocalDisks::Listing got = LocalDisks::list(std::nullopt, r.probe());
  EXPECT_EQ(got.eligible, std::vector<DiskChoice>{disk("this device", "/", true)});
  EXPECT_FALSE(got.excluded);
}

TEST(LocalDisks, TheCurrentDiskAndItsFallbacks) {
  const struct {
    const char* name;
    std::optional<std::string> root;
    std::set<std::string> unreachable;
    std::optional<std::string> container;
    std::set<dev_t> internal;
    std::optional<std::string> current;  // its path
  } cases[] = {
      {"on a named disk", "/run/media/me/CAM/PELK", {}, {}, {makedev(259, 2)}, "/run/media/me/CAM"},
      // Of two disks by one name, the one that holds it, not the first listed.
      {"on the second CAM", "/run/media/me/Spare/PELK", {}, {}, {makedev(259, 2)}, "/run/media/me/Spare"},
      {"unplugged: the container's disk", "/run/media/me/Gone/PELK", {"/run/media/me/Gone/PELK"},
       "/media/me/Stick/shared", {makedev(259, 2)}, "/media/me/Stick"},
      {"unplugged, no container: the first internal", "/run/media/me/Gone/PELK", {"/run/media/me/Gone/PELK"}, {},
       {makedev(8, 65), makedev(8, 97)}, "/media/me/Stick"},
      {"no root, the container unreadable: the first internal", {}, {"/c"}, "/c", {makedev(8, 97)},
       "/run/media/me/Spare"},
      {"on a disk left out, no internal disk: none", "/mnt/share/PELK", {}, {}, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorded r;
    r.unreachable = c.unreachable;
    r.container = c.container;
    r.internal = c.internal;
    if (std::string(c.name) == "on the second CAM") r.labels[makedev(8, 97)] = "CAM";
    const LocalDisks::Listing got = LocalDisks::list(c.root, r.probe());
    ASSERT_EQ(got.current.has_value(), c.current.has_value());
    if (c.current) {
      EXPECT_EQ(got.current->path, c.current);
    }
  }
}

// A mount table read as the kernel writes it: each mount point's device is its line's, each disk's
// figures tell it apart (its mount point's length in gigabytes), labels by device, and the person
// can write on every mount but the ones named.
struct Table {
  std::string mountinfo;
  std::map<dev_t, std::string> labels;
  std::set<std::string> notWritable;

  LocalDisksProbe probe() const {
    LocalDisksProbe p;
    p.volumes.mountinfo = [m = mountinfo] { return pelk::IoResult<std::string>(m); };
    p.volumes.capacity = figuresByLength;
    p.volumes.device = [lines = platform::parse_mountinfo(mountinfo)](const std::string& mp) {
      dev_t d = 0;
      for (const platform::MountLine& l : lines)
        if (l.mount_point == mp) d = makedev(l.major, l.minor);
      return pelk::IoResult<dev_t>(d);
    };
    p.label = [l = labels](const platform::Volume& v) -> std::optional<std::string> {
      auto it = l.find(v.device);
      return it == l.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    p.internal = [](dev_t d) -> std::optional<bool> { return d == makedev(8, 2); };
    p.writable = [n = notWritable](const platform::MountLine& line) { return n.count(line.mount_point) == 0; };
    p.reachable = [](const std::string&) { return true; };
    p.homeName = [] { return std::string("this device"); };
    return p;
  }
};

const char* kRootLine = "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n";

TEST(LocalDisks, EveryLocalWritableDiskOnceAndTheOneTheStoragePageNames) {
  const struct {
    const char* name;
    std::string lines;  // after "/" on /dev/sda2, this device's own disk
    std::set<std::string> notWritable;
    std::vector<std::string> offered;  // mount points, in order
    bool excluded;
    std::string folder;  // the store's folder
    std::string named;   // the mount point of the disk the Storage page names for it
  } cases[] = {
      {"a disk mounted outside the desktop's places",
       "40 22 8:17 / /srv/data rw,relatime - xfs /dev/sdb1 rw\n", {}, {"/", "/srv/data"}, false,
       "/srv/data/pelk", "/srv/data"},
      {"a stick the desktop mounted for the person",
       "41 22 8:33 / /run/media/ana/STICK rw,nosuid,nodev - vfat /dev/sdc1 rw,uid=1000\n", {},
       {"/", "/run/media/ana/STICK"}, false, "/run/media/ana/STICK/PELK", "/run/media/ana/STICK"},
      // The folder is reached through the bind mount, and still lies on the home disk.
      {"a bind mount of /home",
       "42 22 8:3 / /home rw,relatime - ext4 /dev/sda3 rw\n"
       "43 22 8:3 / /srv/home rw,relatime - ext4 /dev/sda3 rw\n",
       {}, {"/", "/home"}, false, "/srv/home/ana/.cache/pelk", "/home"},
      {"a network share", "44 22 0:52 / /mnt/nas rw,relatime - nfs4 nas:/export rw\n", {}, {"/"}, true,
       "/mnt/nas/pelk", "/"},
      {"a folder of another computer over ssh",
       "53 22 0:53 / /home/ana/remote rw,nosuid - fuse.sshfs ana@studio: rw,user_id=1000\n", {}, {"/"}, true,
       "/home/ana/remote/pelk", "/"},
      {"a read-only disk", "45 22 8:49 / /mnt/old ro,relatime - ext4 /dev/sdd1 ro\n", {}, {"/"}, true,
       "/mnt/old/pelk", "/"},
      {"a disk the person cannot write on", "46 22 8:65 / /data rw,relatime - ext4 /dev/sde1 rw\n", {"/data"},
       {"/"}, true, "/data/pelk", "/"},
      // Memory is no disk: neither offered nor said to be left out.
      {"tmpfs", "47 22 0:30 / /mnt/scratch rw,nosuid - tmpfs tmpfs rw,size=8g\n", {}, {"/"}, false,
       "/mnt/scratch/pelk", "/"},
      {"a btrfs subvolume mounted twice",
       "48 22 0:45 /@media /media/ana/Pool rw,relatime - btrfs /dev/sdf1 rw,subvol=/@media\n"
       "49 22 0:45 /@media /mnt/pool rw,relatime - btrfs /dev/sdf1 rw,subvol=/@media\n",
       {}, {"/", "/mnt/pool"}, false, "/media/ana/Pool/pelk", "/mnt/pool"},
      // Subvolumes of one file system are one disk with one free room: the one that shows most of it.
      {"two subvolumes of one btrfs",
       "50 22 0:46 /@ /mnt/ws rw,relatime - btrfs /dev/sdg1 rw,subvol=/@\n"
       "51 22 0:46 /@home /mnt/ws/home rw,relatime - btrfs /dev/sdg1 rw,subvol=/@home\n",
       {}, {"/", "/mnt/ws"}, false, "/mnt/ws/home/ana/pelk", "/mnt/ws"},
      // The system's own place: neither offered nor counted; a folder there is not on "/".
      {"/boot/efi", "52 22 8:1 / /boot/efi rw,relatime - vfat /dev/sda1 rw\n", {}, {"/"}, false,
       "/boot/efi/pelk", "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Table t;
    t.mountinfo = std::string(kRootLine) + c.lines;
    t.notWritable = c.notWritable;
    const LocalDisks::Listing got = LocalDisks::list(c.folder, t.probe());
    std::vector<std::string> offered;
    for (const DiskChoice& d : got.eligible) offered.push_back(d.path.value_or("?"));
    EXPECT_EQ(offered, c.offered);
    EXPECT_EQ(got.excluded, c.excluded);
    // The Storage page names the current disk with its free room.
    ASSERT_TRUE(got.current);
    EXPECT_EQ(got.current->path, c.named);
    EXPECT_EQ(got.current->free, c.named.size() * 100000000ull);
  }
}

TEST(LocalDisks, NoDiskAtAll) {
  Recorded r;
  r.mountinfo = "45 22 0:50 / /mnt/share rw - cifs //server/share rw\n";
  const LocalDisks::Listing got = LocalDisks::list("/mnt/share/x", r.probe());
  EXPECT_TRUE(got.eligible.empty());
  EXPECT_FALSE(got.current);
  EXPECT_TRUE(got.excluded);
}

TEST(LocalDisks, ARealExt4DiskUnderMntWithItsLabelAndFigures) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a disk needs root";
  pelk::testing::TempDir mnt("disks", "/mnt");
  auto real = pelk::testing::MountedDisk::make(pelk::testing::MountedDisk::Kind::ext4, mnt.path(), "Scratch",
                                               64ull << 20);
  // The label the person gave it, where no udev keeps /dev/disk/by-label.
  const desktop::ProcessOutcome named = desktop::runProcess("/bin/sh", {"-c",
      "exec /usr/sbin/e2label \"$(/usr/bin/findmnt -n -o SOURCE --target '" + real.path() + "')\" 'Field Notes'"});
  ASSERT_EQ(named.status, 0) << named.text;
  ASSERT_EQ(::mkdir((real.path() + "/store").c_str(), 0700), 0);
  const LocalDisks::Listing got = LocalDisks::list(real.path() + "/store", LocalDisksProbe::live(std::nullopt));
  const DiskChoice* found = nullptr;
  for (const DiskChoice& d : got.eligible)
    if (d.path == real.path()) found = &d;
  ASSERT_TRUE(found) << real.path();
  struct statvfs sv {};
  ASSERT_EQ(::statvfs(real.path().c_str(), &sv), 0);
  EXPECT_EQ(found->name, "Field Notes");
  EXPECT_EQ(found->total, uint64_t(sv.f_blocks) * sv.f_frsize);
  EXPECT_EQ(found->free, uint64_t(sv.f_bavail) * sv.f_frsize);
  // A loop device is neither removable nor on USB.
  EXPECT_TRUE(found->isInternal);
  EXPECT_TRUE(found->connected);
  ASSERT_TRUE(got.current);
  EXPECT_EQ(got.current->path, real.path());
}

}  // namespace
}  // namespace pelk::app::views
