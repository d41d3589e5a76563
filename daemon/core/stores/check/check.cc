/*
 * Decides whether a mounted disk can hold a drive's offline files. check gathers facts in stages
 * and passes them to judge, which turns them into a verdict: first from mount data and markers,
 * then after a small write probe, then after a timed speed probe. A refusal ends the run before
 * the next, more intrusive stage. Probe files are owned by ProbeFile objects, whose destructor
 * removes what an early return leaves on the disk.
 */
#include "daemon/core/stores/check/check.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstring>
#include <vector>

#include "daemon/core/cache/flush.h"
#include "daemon/core/stores/stores.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/log.h"

namespace pelk::stores::sys {

IoResult<void> no_cache(int fd) {
  // posix_fadvise returns the error number and leaves errno alone, so rc is what gets reported.
  // Offset 0 with length 0 covers the whole file.
  int rc = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  if (rc != 0) return Err(IoError::from_errno("turn off caching", rc));
  return {};
}

}  // namespace pelk::stores::sys

namespace pelk::stores::volume {

namespace {

// The largest single read or write of the speed probe. Time limits are tested between chunks, so a
// phase can overrun by one chunk.
constexpr size_t kChunk = 4 * 1024 * 1024;
constexpr size_t kWriteProbeBytes = 4096;

bool exists_at_top(const Mount& mount, const char* name) {
  struct stat st {};
  // lstat counts a dangling link as present; an error of any kind counts as absent.
  return ::lstat(platform::join(mount.path, name).c_str(), &st) == 0;
}

std::string shown_type(const std::string& fs_type) {
  if (fs_type == "msdos") return "FAT";
  if (fs_type == "ntfs") return "NTFS";
  return fs_type;
}

Verdict refused(std::string reason, std::string fix) {
  Verdict v;
  v.is = Verdict::Is::Refused;
  v.reason = std::move(reason);
  v.fix = std::move(fix);
  return v;
}

// Each path returns a verdict, and judge relies on that when it dereferences the result unchecked.
// EPERM alone leads to NeedsPermission; the other codes are refusals.
std::optional<Verdict> judge_write(const std::string& name, const IoError& e) {
  int code = e.code;
  if (code == EPERM) {
    Verdict v;
    v.is = Verdict::Is::NeedsPermission;
    v.reason = "PELK Drive needs your permission to use " + name + ".";
    v.fix = "Make it writable for you.";
    return v;
  }
  if (code == ENOENT || code == ENXIO || code == ENODEV) {
    return refused(name + " isn't connected.", "Plug it in, or pick another disk.");
  }
  if (code == EACCES) {
    return refused(name + " doesn't let this Mac's user write to it.",
                   "Make its top folder owned by you, or pick another disk.");
  }
  if (code == ENOSPC) return refused(name + " is full.", "Free up space on it, or pick another disk.");
  if (code == EROFS) {
    return refused(name + " is read-only.",
                   "Pick a disk this Mac can write to, or run a file-system check on it.");
  }
  // Code 0 means there is no errno to describe, so the error's kind is shown instead.
  std::string why = code != 0 ? std::string(std::strerror(code)) : kind_text(e);
  return refused(name + " could not be written to (" + why + ").",
                 "Run a file-system check on it, or pick another disk.");
}

IoResult<void> write_probe(const std::string& volume_path) {
  // Declared before the descriptor, so on a failed step the descriptor closes first and the
  // destructor then removes the file.
  PELK_ASSIGN(ProbeFile probe, ProbeFile::named(volume_path));
  {
    PELK_ASSIGN(platform::Fd fd,
                platform::open_nofollow(probe.path(), O_WRONLY | O_CREAT | O_EXCL, 0666));
    std::string z(kWriteProbeBytes, 'Z');
    PELK_TRY(platform::write_all(fd.get(), z, probe.path()));
    // A write can succeed in memory and fail later on the device; flushing and checking close
    // bring such errors out here.
    PELK_TRY(cache::flush_to_platter(fd.get(), probe.path()));
    if (::close(fd.release()) != 0) return Err(IoError::last("close " + probe.path()));
  }
  // Removal is part of the probe: a disk that will not delete the file fails the check. After
  // success the destructor finds nothing left to do.
  if (::unlink(probe.path().c_str()) != 0) return Err(IoError::last("remove " + probe.path()));
  return {};
}

void remove_leftover_probes(const Mount& mount) {
  DIR* d = ::opendir(mount.path.c_str());
  if (d == nullptr) return;
  // Names are copied out before anything is deleted, since unlinking during readdir can disturb
  // the listing and d_name may be overwritten by the next call.
  std::vector<std::string> leftovers;
  while (dirent* e = ::readdir(d)) {
    if (is_probe_name(e->d_name)) leftovers.emplace_back(e->d_name);
  }
  ::closedir(d);
  for (const std::string& name : leftovers) {
    if (::unlink(platform::join(mount.path, name).c_str()) == 0) {
      log_line("pelkos-core: a storage check removed a probe file an earlier check left behind");
    } else {
      log_line("pelkos-core: a storage check could not remove a probe file an earlier check left behind (" +
               kind_text(IoError::last("remove")) + ")");
    }
  }
}

// Retries a read interrupted by a signal. The count may be shorter than n, and 0 means end of
// file.
IoResult<size_t> read_some(int fd, uint8_t* buf, size_t n, const std::string& path) {
  for (;;) {
    ssize_t got = ::read(fd, buf, n);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) return Err(IoError::last("read " + path));
  }
}

}  // namespace

// Matches are deleted from the user's disk, so the whole name must fit: the prefix and exactly 12
// hex digits. The cast is needed because isxdigit is undefined for negative char values.
bool is_probe_name(std::string_view name) {
  if (name.size() != kProbePrefix.size() + 12 || !name.starts_with(kProbePrefix)) return false;
  return std::all_of(name.begin() + kProbePrefix.size(), name.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// Picks a name only; the caller creates the file. The first 12 characters of the id must be hex
// digits for is_probe_name to recognise a leftover later.
IoResult<ProbeFile> ProbeFile::named(const std::string& volume_path) {
  PELK_ASSIGN(std::string id, random_id());
  return ProbeFile(platform::join(volume_path, std::string(kProbePrefix) + id.substr(0, 12)));
}

ProbeFile::~ProbeFile() {
  if (path_.empty()) return;
  // A probe that was never made is not looked for: on a read-only disk unlink would say EROFS.
  struct stat st {};
  if (::lstat(path_.c_str(), &st) != 0) return;
  // ENOENT is ignored because the file may vanish between the two calls, and gone is the wanted
  // result.
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
    log_line("pelkos-core: a storage check could not remove its probe file (" + kind_text(IoError::last("remove")) +
             "); it is a hidden .pelk-probe file at the top of the disk");
  }
}

// Decimal units, rounded half up: 1250000000 becomes 13 tenths, "1.3 GB". From 10 GB on, whole
// gigabytes are shown, so 10500000000 gives "11 GB"; rounding on the remainder there avoids
// overflow near the top of the range.
std::string bytes(uint64_t n) {
  if (n < 1000000000ull) return std::to_string((n + 500000) / 1000000) + " MB";
  if (n < 10000000000ull) {
    uint64_t tenths = (n + 50000000) / 100000000;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GB";
  }
  return std::to_string(n / 1000000000 + (n % 1000000000 >= 500000000 ? 1 : 0)) + " GB";
}

// Megabytes per second, cut to a whole number: 199.9 becomes 199, which judge still calls slow.
// The minimum time prevents division by zero, and the cap keeps the conversion within 32 bits.
uint32_t speed_of(uint64_t n, double seconds) {
  double mbs = static_cast<double>(n) / std::max(seconds, 0.000001) / 1000000.0;
  if (mbs >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(mbs);
}

// Depends on its arguments alone, so check can call it again as facts arrive. The order of tests
// decides which reason the user sees when several apply; facts not yet gathered are absent and
// refuse nothing.
Verdict judge(const Mount& mount, const Facts& facts) {
  const std::string name = mount.name();
  if (!mount.local) {
    return refused("Offline files can't live on a network drive.", "Pick a disk plugged into this Mac.");
  }
  FsKind kind = kind_of(mount.fs_type);
  if (kind == FsKind::Other) {
    return refused(name + " is formatted as " + shown_type(mount.fs_type) + ".",
                   "To use it, reformat it as ext4 or exFAT in Disks (this erases it).");
  }
  if (mount.read_only) {
    return refused(name + " is read-only.",
                   "Pick a disk this Mac can write to, or run a file-system check on it.");
  }
  // This system's volumes have no do-not-browse flag; backup markers alone mark a backup disk.
  if (facts.backups) return refused(name + " is used for backups.", "Pick another disk.");
  if (facts.carriers >= 2) return refused("Two disks hold this drive's offline files.", "Unplug one.");
  if (facts.write_failed) return *judge_write(name, *facts.write_failed);
  // Room equal to the need is enough, and a need of 0 passes on a full disk.
  if (facts.room < facts.needed) {
    return refused(name + " needs " + bytes(facts.needed) + " free above the " + bytes(facts.floor) +
                       " PELK keeps for it; it has " + bytes(facts.room) + ".",
                   "Free up space on it, or pick a bigger disk.");
  }
  Verdict v;
  v.kind = kind;
  std::vector<std::string> lines;
  if (kind == FsKind::Exfat) {
    lines.emplace_back(
        "Saves stay on this Mac until they upload, because exFAT can lose a file if the disk is unplugged without "
        "ejecting.");
  }
  // An unmeasured speed adds no line; 199 is the last slow value and 200 is not.
  if (facts.speed && *facts.speed <= 199) {
    lines.push_back(name + " runs at " + std::to_string(*facts.speed) +
                    " MB/s, which is slow for video. Offline files may play worse from it than streaming.");
  }
  if (!lines.empty()) {
    std::string note = lines[0];
    for (size_t i = 1; i < lines.size(); ++i) note += " " + lines[i];
    v.note = std::move(note);
  }
  return v;
}

IoResult<Measured> measure_speed(const std::string& volume_path, uint64_t probe_bytes,
                                 std::chrono::nanoseconds phase_limit) {
  std::vector<uint8_t> buf(kChunk);
  for (size_t n = 0; n < buf.size(); ++n) {
    // Unsigned multiplication wraps by definition, so large n is fine. Bytes 0, 1 and 2 come out
    // as 0, 187 and 119.
    uint32_t x = static_cast<uint32_t>(n) * 1538481u;
    buf[n] = static_cast<uint8_t>(x >> 13);
  }
  const int64_t limit = phase_limit.count();
  Measured m;
  PELK_ASSIGN(ProbeFile probe, ProbeFile::named(volume_path));
  PELK_ASSIGN(platform::Fd out, platform::open_nofollow(probe.path(), O_WRONLY | O_CREAT | O_EXCL, 0666));
  PELK_TRY(sys::no_cache(out.get()));
  platform::Stopwatch writing;
  while (m.written < probe_bytes) {
    // At least one chunk is written before the limit counts, so there is always something to
    // compute from. Past the limit the write speed is the answer and the read phase is skipped;
    // the destructor removes the partial file.
    if (m.written > 0 && writing.nanos() >= limit) {
      m.read_skipped = true;
      m.speed = speed_of(m.written, writing.seconds());
      return m;
    }
    // The last chunk takes the remainder: 10 MiB goes out as 4, 4 and 2 MiB.
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(kChunk, probe_bytes - m.written));
    PELK_TRY(platform::write_all(out.get(), std::span<const uint8_t>(buf.data(), chunk), probe.path()));
    m.written += chunk;
  }
  // Must come before the cache is dropped below, because pages still waiting to be written are not
  // discarded and the read would be served from memory.
  PELK_TRY(cache::flush_to_platter(out.get(), probe.path()));
  if (::close(out.release()) != 0) return Err(IoError::last("close " + probe.path()));

  PELK_ASSIGN(platform::Fd in, platform::open_nofollow(probe.path(), O_RDONLY));
  PELK_TRY(sys::no_cache(in.get()));
  platform::Stopwatch reading;
  // The first read happens whatever the limit, and later ones stop once time is up. Speed then
  // covers only the bytes read so far.
  while (m.read < m.written && (m.read == 0 || reading.nanos() < limit)) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, m.written - m.read));
    PELK_ASSIGN(size_t got, read_some(in.get(), buf.data(), want, probe.path()));
    if (got == 0) break;
    m.read += got;
  }
  m.speed = speed_of(m.read, reading.seconds());
  return m;
}

Checked check(const Mount& mount, std::string_view drive_id, const Storage& storage, uint64_t needed,
              const std::vector<Mount>& mounts, uint64_t probe_bytes) {
  Facts facts;
  facts.needed = needed;
  std::vector<Found> found = scan(drive_id, mounts);
  const std::string& here = mount.path;
  // Looks for a store of this drive on the disk being checked. Its carriers are the found mounts
  // with the same store id, itself included, so 2 means a second disk holds the same store.
  auto mine = std::find_if(found.begin(), found.end(),
                           [&](const Found& f) { return platform::same_path_text(f.mount.path, here); });
  if (mine != found.end()) {
    facts.carriers = static_cast<uint32_t>(
        std::count_if(found.begin(), found.end(), [&](const Found& f) { return f.store == mine->store; }));
    // The drive's home store already lives here, so no further space is asked for.
    if (storage.home && storage.home->id == mine->store) facts.needed = 0;
  }
  facts.backups = exists_at_top(mount, "Backups.backupdb") ||
                  exists_at_top(mount, ".com.apple.timemachine.donotpresent");
  facts.floor = disk_floor(mount.total);
  // Compared before subtracting, since an unsigned difference would wrap to an enormous room when
  // less than the floor is free.
  facts.room = mount.avail > facts.floor ? mount.avail - facts.floor : 0;

  // Captures facts by reference, so each result carries the values known at the moment of the
  // call.
  auto outcome = [&](Verdict v) {
    Checked c;
    c.speed = facts.speed;
    c.verdict = std::move(v);
    c.needed = facts.needed;
    c.room = facts.room;
    c.floor = facts.floor;
    return c;
  };

  // Judged before any write, so a disk refused on mount data or markers is left untouched.
  Verdict first = judge(mount, facts);
  if (first.is != Verdict::Is::Allowed) return outcome(std::move(first));

  remove_leftover_probes(mount);

  if (auto wrote = write_probe(mount.path); !wrote) facts.write_failed = wrote.error();
  Verdict second = judge(mount, facts);
  if (second.is != Verdict::Is::Allowed) return outcome(std::move(second));

  // The probe runs only with twice its size to spare; halving room avoids overflow from doubling
  // probe_bytes. The shift by 19 prints that double in MiB: 268435456 gives 512.
  if (facts.room / 2 < probe_bytes) {
    log_line("pelkos-core: a storage check skipped the read-speed probe: the disk has under " +
             std::to_string(probe_bytes >> 19) +
             " MB free above its floor; it is allowed without the slow-disk line");
  } else if (auto measured = measure_speed(mount.path, probe_bytes); measured) {
    facts.speed = measured->speed;
  } else {
    log_line("pelkos-core: a storage check could not measure a disk's read speed (" + kind_text(measured.error()) +
             "); it is allowed without the slow-disk line");
  }
  // The disk has already passed, so this last call can only add the slow-disk line to the note.
  return outcome(judge(mount, facts));
}

}  // namespace pelk::stores::volume
