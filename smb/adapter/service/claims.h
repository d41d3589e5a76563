// Claims: which drive keeps a bare share name across restarts. A drive served under its own label
// claims that name (by its share key); while the claim lasts, another drive with a clashing label
// gets the suffixed name even when the claimant is not open. A claim lapses when its drive is
// called something else now, when its drive is no longer on this device, or when its drive is on
// this device but has not been open for more than a week (604,800 s).
//
// The file smb-claims in the support folder: per claim, in ascending byte order of the share key,
// the share key, the drive id and the seen time in decimal seconds, each followed by one NUL; an
// empty table is an empty file. Entries of the earlier two-field form (key, id) are read as seen
// now. The file is written whole under "smb-claims.next" (0600 whatever the umask, never through a
// link) and renamed into place, without a flush: losing it costs only which drive keeps a name.
//
// Thread-safety: none. The claims belong to one task at a time (start-up, then the new-drive
// task); nothing here takes a lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "smb/adapter/link/daemon.h"

namespace pelk::smb::adapter {

// A drive as the daemon lists it (op 8): its id and its label, possibly empty.
using DriveRecord = DriveEntry;

// Whole seconds since 1970 on the wall clock (0 when it reads earlier).
using WallSeconds = std::function<uint64_t()>;
uint64_t wall_seconds();

inline constexpr uint64_t kEarliestSeenTime = 1'600'000'000;
inline constexpr uint64_t kSeenTimeAheadAllowance = 86'400;
inline constexpr uint64_t kRefreshSeenAfter = 3'600;
inline constexpr uint64_t kLapseAfter = 604'800;

struct Claim {
  std::string drive_id;
  uint64_t seen = 0;
  bool operator==(const Claim&) const = default;
};

// Share key -> claim, in byte order of the key.
using ClaimTable = std::map<std::string, Claim>;

class Claims {
 public:
  explicit Claims(WallSeconds clock = wall_seconds);

  // The claims of the file at path, with no homes (the caller sets them from drive_homes). A
  // missing file gives none silently; an unreadable one gives none with its line.
  static Claims load(const std::string& path, WallSeconds clock = wall_seconds);
  // Writes the table to path; clean on success, else dirty with its line.
  void save(const std::string& path);

  // Records that the drive holds the name, when the name is the drive's non-empty label byte for
  // byte (a suffixed name or an id tail claims nothing).
  void claim(const DriveRecord& drive, std::string_view name);
  // Drops the claims that have lapsed against the drives open now, with one line each.
  void prune(std::span<const DriveRecord> open);

  const ClaimTable& table() const { return table_; }
  bool dirty() const { return dirty_; }
  uint64_t now() const { return clock_(); }

  // Where drive roots live on this device (drive_homes); empty in bench mode.
  std::vector<std::string> homes;

 private:
  WallSeconds clock_;
  ClaimTable table_;
  bool dirty_ = false;
};

}  // namespace pelk::smb::adapter
