/*
 * Tests the disk check in two layers. The Judge, Bytes, SpeedOf and ProbeName tests pass hand-made
 * values to functions that need no disk and compare whole sentences, so a new wording in judge has
 * to be made here too. The CheckOnDisk tests mount tmpfs disks, turn each into a Mount, run check
 * or measure_speed on it, and look at the verdict, the log lines and the files left at the top of
 * the disk. A Mount carries the figures of the moment it was taken, and the expected room is
 * worked out from those.
 */
#include "daemon/core/stores/check/check.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/log_capture.h"
#include "testing/loop_disk.h"
#include "testing/temp_dir.h"

namespace pelk::stores::volume {
namespace {

using testing::MountedDisk;
using testing::StderrCapture;
using testing::TempDir;

constexpr const char* kDrive = "drive7";
constexpr const char* kStoreId = "0123456789abcdef0123456789abcdef";

// A Mount that exists only in memory. The last part of the path is the name judge puts in its
// sentences, so local_disk("Card") gives "Card is formatted as FAT."
Mount local_disk(std::string name, std::string fs_type = "apfs") {
  Mount m;
  m.path = "/Volumes/" + name;
  m.fs_type = std::move(fs_type);
  m.local = true;
  return m;
}

// Only the code matters to the expected sentences: EIO gives "D could not be written to
// (Input/output error)." and the words "write probe" do not show up in it.
IoError os_error(int code) { return IoError::from_errno("write probe", code); }

struct JudgeCase {
  std::string what;
  Mount mount;
  Facts facts;
  Verdict::Is is;
  std::string reason;
  std::string fix;
};

// Each case compares the verdict, the reason and the fix. Cases whose facts break several rules at
// once pin the order of the rules, so moving a rule in judge shows up here.
TEST(Judge, FirstRuleThatAppliesGivesTheVerdict) {
  Mount network = local_disk("Share");
  network.local = false;
  Mount ro = local_disk("Stick");
  ro.read_only = true;
  Mount weird = local_disk("Odd", "zfs");
  const std::string ro_fix = "Pick a disk this Mac can write to, or run a file-system check on it.";
  const std::string fmt_fix = "To use it, reformat it as ext4 or exFAT in Disks (this erases it).";
  auto wrote = [](IoError e) {
    Facts f;
    f.write_failed = std::move(e);
    return f;
  };
  Facts backups;
  backups.backups = true;
  Facts two;
  two.carriers = 2;
  Facts short_room;
  // One byte too little must refuse, although both figures print as "2.0 GB". The floor prints as
  // "25 GB", without a decimal, because it is at least 10 GB.
  short_room.needed = 2000000000;
  short_room.room = 1999999999;
  short_room.floor = 25000000000;
  // A write failure outranks the room, and a network mount outranks everything else.
  Facts everything = wrote(os_error(EIO));
  // Backups, a failed write and a need of 10 bytes with room 0 are all set, yet the network case
  // expects the network sentence. In the same way the read-only case carries the backups fact and
  // expects the read-only sentence.
  everything.backups = true;
  everything.needed = 10;

  const std::vector<JudgeCase> cases = {
      {"network", network, everything, Verdict::Is::Refused, "Offline files can't live on a network drive.",
       "Pick a disk plugged into this Mac."},
      {"fat", local_disk("Card", "msdos"), {}, Verdict::Is::Refused, "Card is formatted as FAT.", fmt_fix},
      {"ntfs", local_disk("Win", "ntfs"), {}, Verdict::Is::Refused, "Win is formatted as NTFS.", fmt_fix},
      {"other type", weird, {}, Verdict::Is::Refused, "Odd is formatted as zfs.", fmt_fix},
      {"read-only", ro, backups, Verdict::Is::Refused, "Stick is read-only.", ro_fix},
      {"backups", local_disk("TM"), backups, Verdict::Is::Refused, "TM is used for backups.", "Pick another disk."},
      {"two carriers", local_disk("A"), two, Verdict::Is::Refused, "Two disks hold this drive's offline files.",
       "Unplug one."},
      {"errno 1", local_disk("D"), wrote(os_error(EPERM)), Verdict::Is::NeedsPermission,
       "PELK Drive needs your permission to use D.",
       "Make it writable for you."},
      {"errno 2", local_disk("D"), wrote(os_error(ENOENT)), Verdict::Is::Refused, "D isn't connected.",
       "Plug it in, or pick another disk."},
      {"errno 6", local_disk("D"), wrote(os_error(ENXIO)), Verdict::Is::Refused, "D isn't connected.",
       "Plug it in, or pick another disk."},
      {"errno 19", local_disk("D"), wrote(os_error(ENODEV)), Verdict::Is::Refused, "D isn't connected.",
       "Plug it in, or pick another disk."},
      {"errno 13", local_disk("D"), wrote(os_error(EACCES)), Verdict::Is::Refused,
       "D doesn't let this Mac's user write to it.",
       "Make its top folder owned by you, or pick another disk."},
      {"errno 28", local_disk("D"), wrote(os_error(ENOSPC)), Verdict::Is::Refused, "D is full.",
       "Free up space on it, or pick another disk."},
      {"errno 30", local_disk("D"), wrote(os_error(EROFS)), Verdict::Is::Refused, "D is read-only.", ro_fix},
      {"errno other", local_disk("D"), wrote(os_error(EIO)), Verdict::Is::Refused,
       "D could not be written to (Input/output error).", "Run a file-system check on it, or pick another disk."},
      {"no os error", local_disk("D"), wrote(IoError::other("short write")), Verdict::Is::Refused,
       "D could not be written to (other error).", "Run a file-system check on it, or pick another disk."},
      {"room one byte short", local_disk("Big"), short_room, Verdict::Is::Refused,
       "Big needs 2.0 GB free above the 25 GB PELK keeps for it; it has 2.0 GB.",
       "Free up space on it, or pick a bigger disk."},
  };
  for (const JudgeCase& c : cases) {
    SCOPED_TRACE(c.what);
    Verdict v = judge(c.mount, c.facts);
    EXPECT_EQ(v.is, c.is);
    EXPECT_EQ(v.reason, c.reason);
    EXPECT_EQ(v.fix, c.fix);
  }
}

// Pins both edges of the allowed verdict: room equal to the need passes, and 199 MB/s gets the
// slow line while 200 does not. A speed of 0 is a measurement and gets the line; a missing speed
// gets none. With two notes, the exFAT line comes first and one space joins them.
TEST(Judge, AllowedDisksCarryTheirKindAndNotes) {
  const std::string exfat_line =
      "Saves stay on this Mac until they upload, because exFAT can lose a file if the disk is unplugged without "
      "ejecting.";
  const std::string slow = "D runs at 199 MB/s, which is slow for video. Offline files may play worse from it than "
                           "streaming.";
  struct Case {
    std::string what;
    std::string fs_type;
    std::optional<uint32_t> speed;
    uint64_t needed, room;
    FsKind kind;
    std::optional<std::string> note;
  };
  const std::vector<Case> cases = {
      {"room equal to need", "apfs", std::nullopt, 5000, 5000, FsKind::Apfs, std::nullopt},
      {"hfs fast", "hfs", 200, 0, 0, FsKind::Hfs, std::nullopt},
      {"slow", "apfs", 199, 0, 0, FsKind::Apfs, slow},
      {"exfat", "exfat", 200, 0, 0, FsKind::Exfat, exfat_line},
      {"exfat and slow", "exfat", 199, 0, 0, FsKind::Exfat, exfat_line + " " + slow},
      {"zero speed is slow", "apfs", 0,  0, 0, FsKind::Apfs,
       "D runs at 0 MB/s, which is slow for video. Offline files may play worse from it than streaming."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Facts f;
    f.speed = c.speed;
    f.needed = c.needed;
    f.room = c.room;
    Verdict v = judge(local_disk("D", c.fs_type), f);
    EXPECT_EQ(v.is, Verdict::Is::Allowed);
    EXPECT_EQ(v.kind, c.kind);
    EXPECT_EQ(v.note, c.note);
  }
}

TEST(Bytes, DecimalUnitsForPeople) {
  // The unit is chosen from the byte count before rounding, so 999999999 prints as "1000 MB" and
  // 9999999999 as "10.0 GB", while 10000000000 drops the decimal. Halves round up: 499999 is "0
  // MB" and 500000 is "1 MB". The largest count shows that rounding does not wrap around.
  const std::vector<std::pair<uint64_t, std::string>> cases = {
      {0, "0 MB"},           {499999, "0 MB"},           {500000, "1 MB"},
      {999999999, "1000 MB"}, {1000000000, "1.0 GB"},    {1049999999, "1.0 GB"},
      {1050000000, "1.1 GB"}, {9999999999, "10.0 GB"},   {10000000000, "10 GB"},
      {10499999999, "10 GB"}, {10500000000, "11 GB"},    {UINT64_MAX, "18446744074 GB"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(bytes(n), text) << n;
}

// Truncation matters at the slow-disk limit: 199999999 bytes in one second is 199 MB/s and not
// 200, so it still counts as slow. The largest count in zero time would exceed 32 bits and stays
// at 4294967295.
TEST(SpeedOf, TruncatesAndCaps) {
  EXPECT_EQ(speed_of(199999999, 1.0), 199u);
  EXPECT_EQ(speed_of(200000000, 1.0), 200u);
  EXPECT_EQ(speed_of(1000000, 0.0), 1000000u);  // a zero time counts as one microsecond
  EXPECT_EQ(speed_of(UINT64_MAX, 0.0), 4294967295u);
  EXPECT_EQ(speed_of(0, 2.0), 0u);
}

// The prefix has 12 bytes, so a full name has 24. Names with 11 or 13 digits, a letter past f, or
// another first byte are refused; a looser test would let the leftover cleanup delete a person's
// own file.
TEST(ProbeName, OnlyTheShapeAProbeCanHave) {
  EXPECT_TRUE(is_probe_name(".pelk-probe-0123456789ab"));
  EXPECT_TRUE(is_probe_name(".pelk-probe-ABCDEF012345"));
  EXPECT_FALSE(is_probe_name(".pelk-probe-0123456789a"));
  EXPECT_FALSE(is_probe_name(".pelk-probe-0123456789abc"));
  EXPECT_FALSE(is_probe_name(".pelk-probe-0123456789ag"));
  EXPECT_FALSE(is_probe_name("xpelk-probe-0123456789ab"));
}

// Real disks: tmpfs mounts, judged as this system's native kind. A tmpfs's size is only a ceiling,
// so a large one gives room above the 20 GiB floor without using memory.
class CheckOnDisk : public ::testing::Test {
 protected:
  // The mount points lie under this folder. Each test's MountedDisk is a local variable and so
  // goes before this member does.
  TempDir dir;

  // Takes the sizes as they are now. A file written to the disk later does not change the total
  // and avail in the returned Mount.
  Mount mounted(const MountedDisk& disk) {
    auto m = Mount::of(disk.path());
    EXPECT_TRUE(m) << m.error().text;
    Mount out = *m;
    out.local = true;  // tmpfs has no block device; stand it in for a plugged-in disk
    return out;
  }

  // Hidden files are listed as well, which is what lets the tests see a probe left behind. The
  // order of a directory listing is unspecified, hence the sort.
  static std::vector<std::string> top(const std::string& path) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

  static void write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
  }

  // Writes the marker that makes a volume a carrier of kDrive's store. The drive line has to match
  // the folder's drive, and the store id is what the home store in Storage is compared with.
  static void carry(const std::string& volume, const std::string& store) {
    write(store_root(volume, kDrive) + "/store",
          "pelk-store 2\ndrive " + std::string(kDrive) + "\nstore " + store + "\nnames x\n");
  }
};

TEST_F(CheckOnDisk, AllowedDiskIsMeasuredAndLeftoverProbesGo) {
  auto disk = MountedDisk::make(MountedDisk::Kind::tmpfs, dir.path(), "Fast", 200ull << 30);
  write(disk.path() + "/.pelk-probe-ABCDEF012345", "old");
  write(disk.path() + "/.pelk-probe-abc", "not a probe name");
  Mount m = mounted(disk);
  StderrCapture err;
  // The probe of 9 MiB takes two full 4 MiB chunks and one of 1 MiB, so the short last chunk is
  // covered here too.
  Checked c = check(m, kDrive, Storage{}, 1000, {m}, 9 << 20);
  EXPECT_EQ(c.verdict.is, Verdict::Is::Allowed) << c.verdict.reason;
  ASSERT_TRUE(c.speed.has_value());
  EXPECT_EQ(c.needed, 1000u);
  // The floor is 20 GiB plus two hundredths of the disk, divided before doubling. For a total of
  // 214748364800 bytes that is 21474836480 + 2 * 2147483648 = 25769803776.
  EXPECT_EQ(c.floor, 21474836480ull + 2 * (m.total / 100));
  EXPECT_EQ(c.room, m.avail - c.floor);
  EXPECT_EQ(err.count("removed a probe file an earlier check left behind"), 1u);
  EXPECT_EQ(top(disk.path()), std::vector<std::string>{".pelk-probe-abc"});
}

// The old probe file is the witness: a check that got as far as its own write probe would also
// have removed this leftover. It must therefore still be there after each refusal.
TEST_F(CheckOnDisk, RefusedBeforeWritingTouchesNothing) {
  auto disk = MountedDisk::make(MountedDisk::Kind::tmpfs, dir.path(), "Backup", 64 << 20);
  write(disk.path() + "/.pelk-probe-0123456789ab", "old");
  struct Case {
    std::string what;
    std::string marker;
    bool local;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"network", "", false, "Offline files can't live on a network drive."},
      {"backupdb", "Backups.backupdb", true, "Backup is used for backups."},
      {"donotpresent", ".com.apple.timemachine.donotpresent", true, "Backup is used for backups."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.marker.empty()) std::filesystem::create_directory(disk.path() + "/" + c.marker);
    Mount m = mounted(disk);
    m.local = c.local;
    Checked out = check(m, kDrive, Storage{}, 0, {m}, 0);
    EXPECT_EQ(out.verdict.is, Verdict::Is::Refused);
    EXPECT_EQ(out.verdict.reason, c.reason);
    EXPECT_FALSE(out.speed.has_value());
    EXPECT_TRUE(std::filesystem::exists(disk.path() + "/.pelk-probe-0123456789ab"));
    // The marker goes before the next case, or the donotpresent case would pass because of the
    // Backups.backupdb folder.
    if (!c.marker.empty()) std::filesystem::remove(disk.path() + "/" + c.marker);
  }
}

TEST_F(CheckOnDisk, CarriersOfTheDrivesStore) {
  // Both disks are far smaller than the 20 GiB floor, so their room is 0 and any need above 0
  // refuses them. That makes the lowered need of the home store visible.
  auto a = MountedDisk::make(MountedDisk::Kind::tmpfs, dir.path(), "A", 64 << 20);
  auto b = MountedDisk::make(MountedDisk::Kind::tmpfs, dir.path(), "B", 64 << 20);
  carry(a.path(), kStoreId);
  Mount ma = mounted(a), mb = mounted(b);

  // The home store on the checked disk needs nothing more there; room 0 passes.
  Storage homed;
  homed.home = Named{kStoreId, "A"};
  Checked home = check(ma, kDrive, homed, 1ull << 40, {ma, mb}, 0);
  EXPECT_EQ(home.verdict.is, Verdict::Is::Allowed) << home.verdict.reason;
  EXPECT_EQ(home.needed, 0u);

  // Another store of the drive does not lower the need.
  Checked other = check(ma, kDrive, Storage{}, 1ull << 40, {ma, mb}, 0);
  EXPECT_EQ(other.verdict.is, Verdict::Is::Refused);
  EXPECT_EQ(other.needed, 1ull << 40);
  // 1ull << 40 is 1099511627776 bytes, or 1099.5 GB, which rounds up to "1100 GB".
  EXPECT_NE(other.verdict.reason.find("A needs 1100 GB free above the"), std::string::npos) << other.verdict.reason;

  // A second disk with the same store refuses either disk.
  carry(b.path(), kStoreId);
  // The refusal must not depend on which of the two disks is asked about, nor on one of them being
  // the recorded home store.
  for (const Mount& m : {ma, mb}) {
    Checked two = check(m, kDrive, homed, 0, {ma, mb}, 0);
    EXPECT_EQ(two.verdict.reason, "Two disks hold this drive's offline files.") << m.path;
  }
}

TEST_F(CheckOnDisk, WriteProbeFailuresFromRealDisks) {
  auto full = MountedDisk::make(MountedDisk::Kind::tmpfs, dir.path(), "Full", 1 << 20);
  {
    // Writes until the disk refuses more. The inner scope closes the stream, so the file is
    // flushed and done before the check starts.
    std::ofstream fill(full.path() + "/fill", std::ios::binary);
    std::string chunk(4096, 'x');
    while (fill.write(chunk.data(), chunk.size())) {
    }
  }
  auto ro = MountedDisk::make(MountedDisk::Kind::tmpfs, dir.path(), "Locked", 1 << 20, true);

  Mount mfull = mounted(full);
  Mount mro = mounted(ro);
  mro.read_only = false;  // the flag missed, the write still fails with EROFS
  // The path decides the name in the sentence, which is why the expected reason says "not-mounted"
  // and not "Gone". Nothing exists at that path, so making the probe fails with not-found.
  Mount gone = local_disk("Gone");
  gone.path = dir.path() + "/not-mounted";

  struct Case {
    Mount mount;
    std::string reason;
  };
  StderrCapture err;
  for (const Case& c : std::vector<Case>{{mfull, "Full is full."},
                                         {mro, "Locked is read-only."},
                                         {gone, "not-mounted isn't connected."}}) {
    Checked out = check(c.mount, kDrive, Storage{}, 0, {}, 0);
    EXPECT_EQ(out.verdict.is, Verdict::Is::Refused);
    EXPECT_EQ(out.verdict.reason, c.reason);
    EXPECT_FALSE(out.speed.has_value());
  }
  // A probe that was never made is not reported as one left behind.
  EXPECT_EQ(err.count("could not remove its probe file"), 0u) << err.text();
  // With the filler gone, an empty listing proves that the failed write probe left no file of its
  // own on the full disk.
  std::filesystem::remove(full.path() + "/fill");
  EXPECT_TRUE(top(full.path()).empty());
}

TEST_F(CheckOnDisk, SpeedProbeIsSkippedWithoutRoomForTwice) {
  // The probe of 256 MiB asks for twice its size above the floor, and a 64 MiB disk has no room
  // there at all. A skipped probe must neither refuse the disk nor add a note about speed.
  auto disk = MountedDisk::make(MountedDisk::Kind::tmpfs, dir.path(), "Small", 64 << 20);
  Mount m = mounted(disk);
  StderrCapture err;
  Checked c = check(m, kDrive, Storage{}, 0, {m}, kStorageProbeBytes);
  EXPECT_EQ(c.verdict.is, Verdict::Is::Allowed);
  EXPECT_FALSE(c.speed.has_value());
  EXPECT_FALSE(c.verdict.note.has_value());
  EXPECT_EQ(err.count("pelkos-core: a storage check skipped the read-speed probe: the disk has under 512 MB free "
                      "above its floor; it is allowed without the slow-disk line"),
            1u);
  EXPECT_TRUE(top(disk.path()).empty());
}

TEST_F(CheckOnDisk, SpeedProbeBounds) {
  auto disk = MountedDisk::make(MountedDisk::Kind::tmpfs, dir.path(), "Probe", 1ull << 30);
  // The storage probe writes and reads exactly its size, in chunks, the last one shortened.
  auto whole = measure_speed(disk.path(), kStorageProbeBytes);
  ASSERT_TRUE(whole) << whole.error().text;
  EXPECT_EQ(whole->written, kStorageProbeBytes);
  EXPECT_EQ(whole->read, kStorageProbeBytes);
  EXPECT_FALSE(whole->read_skipped);

  // Splits into chunks of 4 MiB, 4 MiB and 1 MiB + 5 bytes. The odd tail shows that a size that is
  // no multiple of the chunk is neither rounded up nor cut off.
  auto odd = measure_speed(disk.path(), (9 << 20) + 5);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->written, (9u << 20) + 5);
  EXPECT_EQ(odd->read, (9u << 20) + 5);

  // Out of time while writing: the speed comes from what was written and nothing is read.
  auto late = measure_speed(disk.path(), 12 << 20, std::chrono::nanoseconds(0));
  ASSERT_TRUE(late);
  // With no time allowed, one chunk of the 12 MiB is still written, because the limit is looked at
  // after a chunk. There is thus a byte count to work a speed out of.
  EXPECT_EQ(late->written, 4u << 20);
  EXPECT_TRUE(late->read_skipped);
  EXPECT_EQ(late->read, 0u);
  EXPECT_TRUE(top(disk.path()).empty());
}

}  // namespace
}  // namespace pelk::stores::volume
