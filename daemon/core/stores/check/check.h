// Checking whether a mounted disk may hold a drive's offline files: local, writable, in a format the
// store can use, not a backup disk, not a second carrier of the drive's store, writable by this
// user, with room above its floor, and how fast it reads. The answer is a verdict with a reason and
// a fix written for the person, and notes shown with an allowed disk.
//
// check never fails: every problem becomes a refusal or a log line and a missing speed. It writes
// hidden probe files at the top of the volume while it runs and removes them on the way out; a
// check cut short leaves one, which the next check of that disk removes.
//
// Thread-safety: no state is kept between calls. Two checks of one disk at once use different probe
// names (one may remove the other's probe as a leftover). A hung disk blocks the calling thread, so
// callers run check on a helper thread of their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daemon/core/stores/storage.h"
#include "daemon/core/stores/volume/mount.h"
#include "daemon/core/stores/volume/volume.h"
#include "platform/io_error.h"

namespace pelk::stores::volume {

// The read-speed probe of the storage check; the check before a move passes 0.
inline constexpr uint64_t kStorageProbeBytes = 268435456;  // 256 MiB
inline constexpr std::string_view kProbePrefix = ".pelk-probe-";

// A hidden file at the top of a volume, ".pelk-probe-" and 12 hexadecimal digits; removed when the
// value goes (a failure other than not-found is logged).
class ProbeFile {
 public:
  // A fresh probe name on the volume; the file itself is not made.
  static IoResult<ProbeFile> named(const std::string& volume_path);
  ProbeFile(ProbeFile&& o) noexcept : path_(std::move(o.path_)) { o.path_.clear(); }
  ProbeFile& operator=(ProbeFile&&) = delete;
  ProbeFile(const ProbeFile&) = delete;
  ~ProbeFile();
  const std::string& path() const { return path_; }

 private:
  explicit ProbeFile(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// Whether a name is one a probe file could have: 24 bytes, the prefix, 12 hex digits of either case.
bool is_probe_name(std::string_view name);

struct Verdict {
  enum class Is { Allowed, Refused, NeedsPermission };
  Is is = Is::Allowed;
  FsKind kind = FsKind::Apfs;       // Allowed
  std::optional<std::string> note;  // Allowed: lines shown with the disk, joined by one space
  std::string reason;               // Refused, NeedsPermission
  std::string fix;                  // Refused, NeedsPermission
};

struct Checked {
  std::optional<uint32_t> speed;  // MB/s, only when measured
  Verdict verdict;
  uint64_t needed = 0;
  uint64_t room = 0;
  uint64_t floor = 0;
};

// What check gathered before judging.
struct Facts {
  bool backups = false;
  uint32_t carriers = 0;
  uint64_t needed = 0;
  uint64_t room = 0;
  uint64_t floor = 0;
  std::optional<IoError> write_failed;  // the write probe's first error (code 0: no OS error)
  std::optional<uint32_t> speed;
};

// The first rule that applies, in the order the person needs to hear them.
Verdict judge(const Mount& mount, const Facts& facts);

// A byte count for people, in decimal units: "1000 MB", "1.0 GB", "10 GB".
std::string bytes(uint64_t n);

Checked check(const Mount& mount, std::string_view drive_id, const Storage& storage, uint64_t needed,
              const std::vector<Mount>& mounts, uint64_t probe_bytes);

// The read-speed probe alone: writes probe_bytes to a new probe file in 4 MiB chunks with caching
// off, then reads them back, each phase given up after phase_limit. When writing runs out of time
// the speed is the write speed and nothing is read.
struct Measured {
  uint64_t written = 0;
  uint64_t read = 0;
  bool read_skipped = false;
  uint32_t speed = 0;  // MB/s
};
IoResult<Measured> measure_speed(const std::string& volume_path, uint64_t probe_bytes,
                                 std::chrono::nanoseconds phase_limit = std::chrono::seconds(5));

// MB/s from a byte count and seconds: bytes / max(seconds, 0.000001) / 1000000, capped at u32.
uint32_t speed_of(uint64_t bytes, double seconds);

}  // namespace pelk::stores::volume

namespace pelk::stores::sys {

// Asks the system to keep no cached pages of the file, so reads come from the disk.
IoResult<void> no_cache(int fd);

}  // namespace pelk::stores::sys
