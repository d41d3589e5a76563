// StorageModel: the figures of a drive's storage bar, the whole disk the drive keeps its files on
// from left to right: kept offline, waiting to upload, the cache, the room the cache may still take
// under its limit, everything else on the disk, and the rest of its free space.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>

#include "app/services/settings/model/drive_settings.h"

namespace pelk::app::views {

struct StorageModel {
  uint64_t kept = 0;
  uint64_t waiting = 0;
  uint64_t cache = 0;
  uint64_t headroom = 0;
  uint64_t other = 0;
  uint64_t free = 0;
  std::optional<uint64_t> limit;  // none: no limit in force, and no marker

  bool operator==(const StorageModel&) const = default;

  // From the drive's snapshot and the limit in force (bytes). The headroom is what of the free space
  // the cache may still take under the limit; `other` is the rest of the disk's capacity (the drive's
  // location, else the default disk) when that is known and larger than what the drive and the free
  // space make, else 0.
  static StorageModel fromDrive(const DriveSettings& drive, std::optional<uint64_t> limit);
};

}  // namespace pelk::app::views
