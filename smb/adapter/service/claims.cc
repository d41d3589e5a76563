/*
 * Keeps the table of which drive holds a bare share name. A claim is entered under the share key
 * of the drive's label with the clock's time, replacing any entry under that key. Pruning checks
 * every entry against the drives open now, and looks on disk only when a claimant is not open.
 * Both set the dirty flag when they change the table, and a successful save clears it.
 */
#include "smb/adapter/service/claims.h"

#include <optional>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "platform/clock.h"
#include "platform/log.h"
#include "smb/adapter/service/drive_homes.h"
#include "smb/server/state/share_key.h"

namespace pelk::smb::adapter {
namespace {

// A clock set back gives age 0; a plain subtraction would wrap to a huge age and lapse the claim.
uint64_t age(uint64_t now, uint64_t seen) { return now >= seen ? now - seen : 0; }

const DriveRecord* open_drive(std::span<const DriveRecord> open, const std::string& id) {
  for (const DriveRecord& d : open) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

}  // namespace

uint64_t wall_seconds() { return static_cast<uint64_t>(platform::wall_millis() / 1000); }

Claims::Claims(WallSeconds clock) : clock_(std::move(clock)) {}

void Claims::claim(const DriveRecord& drive, std::string_view name) {
  if (drive.label.empty() || name != drive.label) return;
  // The id is a field of the file; one holding a NUL would shift every field after it.
  if (drive.id.empty() || drive.id.find('\0') != std::string::npos) return;
  table_[share_key(name)] = Claim{drive.id, clock_()};
  dirty_ = true;
}

void Claims::prune(std::span<const DriveRecord> open) {
  const uint64_t now = clock_();
  // The outer optional says whether the disks were asked, the inner one whether any drive root was
  // found.
  std::optional<std::optional<std::set<std::string>>> on_disk;  // asked at most once, when needed
  std::vector<std::pair<std::pair<std::string, std::string>, const char*>> dropped;
  for (auto it = table_.begin(); it != table_.end();) {
    const std::string& key = it->first;
    Claim& claim = it->second;
    const char* reason = nullptr;
    if (const DriveRecord* drive = open_drive(open, claim.drive_id)) {
      if (share_key(drive->label) != key) {
        reason = "is called something else now";
      } else if (age(now, claim.seen) >= kRefreshSeenAfter) {
        claim.seen = now;
        dirty_ = true;
      }
    } else {
      if (!on_disk) on_disk = ids_on_disk(homes);
      if (!on_disk->has_value()) {
        // No drive root found anywhere: the disks may be absent, so nothing is concluded.
      } else if ((*on_disk)->contains(claim.drive_id)) {
        if (age(now, claim.seen) > kLapseAfter) reason = "has not been open on this device for a week";
      } else {
        reason = "is no longer on this device";
      }
    }
    if (reason == nullptr) {
      ++it;
      continue;
    }
    // Copied before the erase, because key and claim refer into the entry it destroys.
    dropped.push_back({{key, claim.drive_id}, reason});
    it = table_.erase(it);
    dirty_ = true;
  }
  for (const auto& [claim, reason] : dropped) {
    log_line(fmt::format("pelkos-smb: the share name {} was kept for drive {}, which {}; it is free again", claim.first,
                         claim.second, reason));
  }
}

}  // namespace pelk::smb::adapter
