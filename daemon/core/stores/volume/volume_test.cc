/*
 * Runs the volume code mostly against small disks mounted inside a temporary folder, so device
 * ids, read-only state and unmounting are the kernel's own. A typical case mounts a disk, reads
 * its Mount with mount_at and hands that to mark, scan or a check. A Mount or Found is a snapshot,
 * which lets a case change or unmount the disk afterwards and see whether the old value is
 * refused. One case feeds recorded mount lines through a probe instead, and the last needs no
 * disk.
 */
#include "daemon/core/stores/volume/volume.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/stores/volume/home.h"
#include "daemon/core/stores/test_support.h"
#include "platform/files.h"
#include "testing/log_capture.h"
#include "testing/loop_disk.h"
#include "testing/temp_dir.h"

namespace pelk::stores::volume {
namespace {

using stores::test::slurp;
using stores::test::mount_at;

using pelk::testing::MountedDisk;

// Fills the whole key with one byte, so a seed gives the same key each time. mark takes only
// names_check from the cipher.
cipher::Cipher drive_cipher(uint8_t seed) {
  cipher::Key k{};
  k.fill(seed);
  return cipher::Cipher(k);
}

class VolumeTest : public ::testing::Test {
 protected:
  // As a fixture member the folder outlives the MountedDisk locals of a test body, which are
  // destroyed before it.
  pelk::testing::TempDir dir_{"volume"};
};

TEST_F(VolumeTest, RealMountsAreListedWithTheirKindAndWhetherTheyAreWritable) {
  auto ext4 = MountedDisk::make(MountedDisk::Kind::ext4, dir_.path(), "Studio Disk", 32 << 20);
  auto frozen = MountedDisk::make(MountedDisk::Kind::ext4, dir_.path(), "Frozen", 32 << 20, true);
  auto memory = MountedDisk::make(MountedDisk::Kind::tmpfs, dir_.path(), "Scratch", 8 << 20);
  // Rows refer to the disks rather than copy them, so the three locals must stay alive through the
  // loop.
  struct Row {
    const MountedDisk& disk;
    std::string name;
    bool read_only;
  } rows[] = {{ext4, "Studio Disk", false}, {frozen, "Frozen", true}, {memory, "Scratch", false}};
  for (const Row& r : rows) {
    Mount m = mount_at(r.disk.path());
    // Both ext4 and tmpfs are expected as "apfs", the name Mount gives the native kind, so kind_of
    // judges these disks as it would a Mac's own.
    EXPECT_EQ(m.fs_type, "apfs") << r.name;
    EXPECT_EQ(kind_of(m.fs_type), FsKind::Apfs) << r.name;
    EXPECT_TRUE(m.local) << r.name;
    EXPECT_EQ(m.read_only, r.read_only) << r.name;
    EXPECT_EQ(m.name(), r.name);
    EXPECT_GT(m.total, 0u);
    // Mount::of takes a path on the volume, not just the mount point, and must lead to the same
    // id.
    auto of = Mount::of(r.disk.path() + "/.");
    ASSERT_TRUE(of.ok());
    EXPECT_EQ(of->fsid, m.fsid);
    EXPECT_TRUE(Mount::holds(m.fsid, r.disk.path()).ok());
  }
  // The second path exists and is a folder; only its device id differs. The code is still ENOENT,
  // so callers see it as a disk that is not there.
  auto elsewhere = Mount::holds(mount_at(ext4.path()).fsid, memory.path());
  ASSERT_FALSE(elsewhere.ok());
  EXPECT_EQ(elsewhere.error().code, ENOENT);
  EXPECT_EQ(elsewhere.error().text,
            "that disk is no longer mounted there; what is at its path now is another volume");
  // name() is worked out from the path alone, so no mount is needed here.
  EXPECT_EQ(Mount{.path = "/"}.name(), "this Mac's disk");
}

// A disk is where its mount point is. A folder inside it, or its mount point left behind once it was
// unmounted, is a place on another volume: writing a drive's files there would put them on that one.
TEST_F(VolumeTest, ADiskIsAtItsMountPointAndNotAtAFolderItLeftBehind) {
  auto disk = MountedDisk::make(MountedDisk::Kind::tmpfs, dir_.path(), "Backup", 8 << 20);
  auto gone = MountedDisk::make(MountedDisk::Kind::tmpfs, dir_.path(), "Gone", 8 << 20);
  // This folder has the disk's own device id, so comparing ids could not rule it out; Mount::at
  // must also see that it is not the mount point.
  ASSERT_EQ(::mkdir((disk.path() + "/inside").c_str(), 0700), 0);
  const dev_t fsid = mount_at(disk.path()).fsid;
  gone.unmount();
  struct Row {
    std::string path;
    bool mounted;
  } rows[] = {{disk.path(), true},
              {disk.path() + "/", true},
              {disk.path() + "/.", true},
              {disk.path() + "/inside", false},
              {gone.path(), false}};
  for (const Row& r : rows) {
    auto at = Mount::at(r.path);
    // ASSERT ends the test on a mismatch, so the value is read only from a success and the error
    // only from a failure.
    ASSERT_EQ(at.ok(), r.mounted) << r.path;
    if (r.mounted) {
      EXPECT_EQ(at->fsid, fsid) << r.path;
      EXPECT_EQ(at->name(), "Backup") << r.path;
    } else {
      EXPECT_EQ(at.error().code, ENOENT) << r.path;
      EXPECT_EQ(at.error().text, "no disk is mounted there") << r.path;
    }
  }
}

// File systems this kernel lacks, through recorded mount lines.
TEST_F(VolumeTest, RecordedMountLinesGiveTheirKinds) {
  // Mount text, capacity and device id all come from these three functions, so the paths below
  // need not exist.
  platform::VolumeProbe probe;
  // The kernel writes a space in a mount point as the octal escape \040 (decimal 32), so the
  // second line must come out as "Camera Card". The file-system type is the first field after the
  // lone dash.
  probe.mountinfo = [] {
    return IoResult<std::string>(std::string(
        "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "30 20 8:17 / /media/Camera\\040Card rw - vfat /dev/sdb1 rw\n"
        "31 20 8:18 / /media/Big rw - exfat /dev/sdb2 rw\n"
        "32 20 8:19 / /media/Win ro - ntfs3 /dev/sdb3 ro\n"
        "33 20 8:20 / /media/Old rw - hfsplus /dev/sdb4 rw\n"
        "34 20 0:50 / /net/share rw - cifs //server/share rw\n"));
  };
  // Only /media/Win is reported read-only, which matches its "ro" line and its row below.
  probe.capacity = [](const std::string& p) {
    return IoResult<platform::Capacity>(platform::Capacity{1000, 500, p == "/media/Win"});
  };
  // The path's length serves as its id: "/" gives 1, but /media/Big, /media/Win and /media/Old all
  // give 10. The ids are not distinct, so the rows leave fsid out.
  probe.device = [](const std::string& p) { return IoResult<dev_t>(static_cast<dev_t>(p.size())); };
  auto all = Mount::all(probe);
  ASSERT_TRUE(all.ok());
  // Stops here on a wrong count, since the loop below indexes six entries.
  ASSERT_EQ(all->size(), 6u);
  // Same order as the recorded lines, because Mount::all keeps mount order. vfat becomes "msdos",
  // ntfs3 "ntfs" and hfsplus "hfs"; of these only "hfs" has a FsKind of its own.
  struct Row {
    std::string name;
    std::string fs_type;
    FsKind kind;
    bool local;
    bool read_only;
  } rows[] = {
      {"this Mac's disk", "apfs", FsKind::Apfs, true, false}, {"Camera Card", "msdos", FsKind::Other, true, false},
      {"Big", "exfat", FsKind::Exfat, true, false},          {"Win", "ntfs", FsKind::Other, true, true},
      {"Old", "hfs", FsKind::Hfs, true, false},              {"share", "cifs", FsKind::Other, false, false},
  };
  for (size_t i = 0; i < 6; ++i) {
    const Mount& m = (*all)[i];
    EXPECT_EQ(m.name(), rows[i].name);
    EXPECT_EQ(m.fs_type, rows[i].fs_type) << rows[i].name;
    EXPECT_EQ(kind_of(m.fs_type), rows[i].kind) << rows[i].name;
    EXPECT_EQ(m.local, rows[i].local) << rows[i].name;
    EXPECT_EQ(m.read_only, rows[i].read_only) << rows[i].name;
  }
}

TEST_F(VolumeTest, MarkMakesANewStoreThenTakesItOver) {
  auto disk = MountedDisk::make(MountedDisk::Kind::ext4, dir_.path(), "Studio", 32 << 20);
  Mount m = mount_at(disk.path());
  auto c = drive_cipher(7);
  auto first = mark(m, "Drive01", c);
  ASSERT_TRUE(first.ok()) << first.error().text;
  EXPECT_EQ(first->how, Marked::How::New);
  EXPECT_TRUE(store_id_ok(first->store));
  std::string root = store_root(disk.path(), "Drive01");
  EXPECT_EQ(root, disk.path() + "/PELK Drive/Drive01.noindex");
  // Fixes the marker byte for byte, including the first line and the names line, which read_marker
  // passes over and so could not vouch for.
  EXPECT_EQ(slurp(root + "/store"),
            "pelk-store 2\ndrive Drive01\nstore " + first->store + "\nnames " + c.names_check() + "\n");
  std::string readme = slurp(disk.path() + "/PELK Drive/WHAT-THIS-IS.txt");
  EXPECT_EQ(readme.size(), 361u);
  EXPECT_EQ(readme.rfind("This folder holds encrypted copies of files that PELK Drive keeps offline on this disk.\n\n",
                         0),
            0u);
  // All three folders come from make_dir. lstat makes a link fail the folder test, and the mask
  // keeps just the permission bits.
  for (const std::string& folder : {root, root + "/blocks", root + "/tmp"}) {
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0) << folder;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
  // Plugged in again, or reached by a move that returns: the same store.
  std::filesystem::remove(root + "/tmp");
  // The marker is still there, so this call takes the Existing path, and make_inner has to put tmp
  // back.
  auto again = mark(m, "Drive01", c);
  ASSERT_TRUE(again.ok()) << again.error().text;
  EXPECT_EQ(again->how, Marked::How::Existing);
  EXPECT_EQ(again->store, first->store);
  EXPECT_TRUE(std::filesystem::is_directory(root + "/tmp"));

  auto found = scan("Drive01", {m});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].store, first->store);
  EXPECT_TRUE(found[0].still_here().ok());
  EXPECT_TRUE(carries("Drive01", {m}, first->store));
  EXPECT_FALSE(carries("Drive01", {m}, std::string(32, '0')));
  // Two different ways to find nothing: Drive02 is well formed but has no folder on the disk,
  // while the hyphen in Drive-01 fails drive_id_ok before a mount is looked at.
  EXPECT_TRUE(scan("Drive02", {m}).empty());
  EXPECT_TRUE(scan("Drive-01", {m}).empty());
  // Only the local flag differs from the mount that was found above, so the flag alone must rule
  // it out.
  Mount remote = m;
  remote.local = false;
  EXPECT_TRUE(scan("Drive01", {remote}).empty());
}

TEST_F(VolumeTest, MarkRefusesFoldersItDoesNotOwn) {
  auto disk = MountedDisk::make(MountedDisk::Kind::tmpfs, dir_.path(), "Mixed", 8 << 20);
  Mount m = mount_at(disk.path());
  auto c = drive_cipher(1);
  std::string root = store_root(disk.path(), "D1");

  // The spaces fail drive_id_ok, which mark checks before it touches the disk.
  auto bad_id = mark(m, "not a drive id", c);
  ASSERT_FALSE(bad_id.ok());
  EXPECT_EQ(bad_id.error().text, "that is not a drive id");

  std::filesystem::create_directories(root);
  ::close(::open((root + "/.hidden-note").c_str(), O_CREAT | O_WRONLY, 0600));
  // The folder exists without a marker, but its one entry starts with a dot, so mark goes on and
  // makes a new store in it.
  auto hidden_only = mark(m, "D1", c);
  ASSERT_TRUE(hidden_only.ok()) << hidden_only.error().text;
  EXPECT_EQ(hidden_only->how, Marked::How::New);

  std::string visible_root = store_root(disk.path(), "D2");
  std::filesystem::create_directories(visible_root);
  ::close(::open((visible_root + "/photo.jpg").c_str(), O_CREAT | O_WRONLY, 0600));
  auto visible = mark(m, "D2", c);
  ASSERT_FALSE(visible.ok());
  EXPECT_EQ(visible.error().text, "this disk's folder for the drive has files but no marker; it is left as it is");
  // The refusal comes before the marker is written, so the folder must still be without one.
  EXPECT_FALSE(std::filesystem::exists(visible_root + "/store"));

  // Another drive's marker in this drive's folder.
  std::string other_root = store_root(disk.path(), "D3");
  std::filesystem::create_directories(other_root);
  // Both ids are well formed, so the marker parses and the refusal can only come from comparing D9
  // with D3. The absent names line does not matter to read_marker.
  ASSERT_TRUE(write_file(other_root + "/store", "pelk-store 2\ndrive D9\nstore " + std::string(32, 'a') + "\n").ok());
  auto other = mark(m, "D3", c);
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(other.error().text, "this disk's folder for the drive holds another drive's marker; it is left as it is");

  // With no store line the store id stays empty and fails store_id_ok, although the drive now
  // matches.
  ASSERT_TRUE(write_file(other_root + "/store", "pelk-store 2\ndrive D3\n").ok());
  auto half = read_marker(other_root);
  ASSERT_FALSE(half.ok());
  EXPECT_EQ(half.error().text, "this store's marker does not name a drive and a store");
}

TEST_F(VolumeTest, MarkWritesNothingThroughALinkedProductFolder) {
  auto disk = MountedDisk::make(MountedDisk::Kind::tmpfs, dir_.path(), "Linked", 8 << 20);
  std::filesystem::create_directories(dir_.join("elsewhere"));
  // make_dir meets an existing name and accepts it; plain_dir then sees a link and stops mark
  // before the readme or a store folder is written.
  std::filesystem::create_directory_symlink(dir_.join("elsewhere"), disk.path() + "/PELK Drive");
  auto marked = mark(mount_at(disk.path()), "D1", drive_cipher(1));
  ASSERT_FALSE(marked.ok());
  EXPECT_EQ(marked.error().text, std::string(kLinkOrFile));
  // An empty target shows that nothing was written through the link. The link itself survives
  // because rmdir does not remove links.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.join("elsewhere")));
  EXPECT_TRUE(std::filesystem::is_symlink(disk.path() + "/PELK Drive"));
}

TEST_F(VolumeTest, AReadOnlyDiskCannotBeMarked) {
  auto disk = MountedDisk::make(MountedDisk::Kind::ext4, dir_.path(), "Locked", 32 << 20, true);
  auto marked = mark(mount_at(disk.path()), "D1", drive_cipher(1));
  ASSERT_FALSE(marked.ok());
  // mark does not look at read_only; its first mkdir fails, and make_dir passes the system's code
  // on unchanged.
  EXPECT_EQ(marked.error().code, EROFS);
}

TEST_F(VolumeTest, FoundFoldersAndWhereTheHomeIs) {
  auto one = MountedDisk::make(MountedDisk::Kind::tmpfs, dir_.path(), "One", 8 << 20);
  auto two = MountedDisk::make(MountedDisk::Kind::tmpfs, dir_.path(), "Two", 8 << 20);
  Mount m1 = mount_at(one.path());
  Mount m2 = mount_at(two.path());
  auto c = drive_cipher(3);
  auto marked = mark(m1, "D1", c);
  ASSERT_TRUE(marked.ok());
  // A copy of the whole folder carries the same store on a second disk.
  std::filesystem::copy(one.path() + "/PELK Drive", two.path() + "/PELK Drive",
                        std::filesystem::copy_options::recursive);
  // Results follow the order of the mounts, so found[0] is on One and found[1] on Two; the checks
  // below rely on that.
  auto found = scan("D1", {m1, m2});
  ASSERT_EQ(found.size(), 2u);

  Storage record;
  // With no home recorded the answer is the Mac, even though two store folders were found.
  EXPECT_EQ(home(record, found).where, Home::Where::Mac);
  // Both copies carry this store id, so home cannot pick one: it gives Several, the count 2 and
  // the recorded name.
  record.home = Named{marked->store, "One"};
  Home several = home(record, found);
  EXPECT_EQ(several.where, Home::Where::Several);
  EXPECT_EQ(several.count, 2u);
  EXPECT_EQ(several.name, "One");
  // Given just the second copy, the same record resolves to that folder.
  Home attached = home(record, {found[1]});
  EXPECT_EQ(attached.where, Home::Where::Attached);
  EXPECT_EQ(attached.found.root, found[1].root);
  // A well-formed id that neither disk carries: the home is Away, and its name can only come from
  // the record.
  record.home = Named{std::string(32, 'b'), "Gone Disk"};
  Home away = home(record, found);
  EXPECT_EQ(away.where, Home::Where::Away);
  EXPECT_EQ(away.name, "Gone Disk");

  // The store is on neither disk throughout; only the recorded name changes. "Gone Disk" matches
  // no mounted disk and gives false, "Two" matches one that lacks the store and gives true, and an
  // empty name gives false.
  EXPECT_FALSE(gone(record, {m1, m2}));
  record.home->name = "Two";
  EXPECT_TRUE(gone(record, {m1, m2}));
  record.home->name = "";
  EXPECT_FALSE(gone(record, {m1, m2}));

  // A marker naming another store, then an unmounted disk, are no longer here.
  ASSERT_TRUE(write_file(found[1].root + "/store", "drive D1\nstore " + std::string(32, 'c') + "\n").ok());
  // The three folders are still plain and the marker still parses, so the failure comes from the
  // changed store id.
  auto moved = found[1].still_here();
  ASSERT_FALSE(moved.ok());
  EXPECT_EQ(moved.error().text, "that disk no longer carries this store's marker");
  // found[0] still holds the id of the unmounted disk, so plain_dir fails on its root.
  one.unmount();
  EXPECT_FALSE(found[0].still_here().ok());
}

TEST_F(VolumeTest, QuietErrorsNameTheFileAndTheReason) {
  // The temporary file's name and the full path in the old text must not survive; the new text is
  // built from the last component and the code.
  IoError e = quiet(IoError{ENOSPC, "write /x/y/storage.12.0.tmp: No space left on device"}, "/x/y/storage");
  EXPECT_EQ(e.code, ENOSPC);
  EXPECT_EQ(e.text, "storage: No space left on device");
  // The parent folder is missing, so a real system failure goes through write_file and comes out
  // in the same short form.
  auto failed = write_file(dir_.join("absent/storage"), "x");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().text, "storage: No such file or directory");
}

}  // namespace
}  // namespace pelk::stores::volume
