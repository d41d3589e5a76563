// StorageState: what the Storage page draws: the disks drives may keep their files on, the default
// one, the cache's figures and its automatic limit, and where each drive keeps its files. Equal
// when every field is.
//
// Thread-safety: a plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/services/settings/model/disk_choice.h"

namespace pelk::app::views {

struct StorageState {
  struct DriveLocation {
    std::string id;
    std::string name;
    std::optional<std::string> disk;  // none: the drive uses the default disk
    bool operator==(const DriveLocation&) const = default;
  };

  bool measuring = false;  // the cache figures are not known yet
  std::optional<std::string> error;
  std::optional<std::string> takeOver;  // the label of the take-over action offered with `error`
  DiskChoice defaultDisk;
  std::vector<DiskChoice> disks;
  bool someDisksExcluded = false;
  uint64_t used = 0;
  uint64_t free = 0;
  std::vector<int64_t> stops;  // whole GB, ascending
  int64_t limitGB = 0;
  bool limitHeld = false;  // the limit cannot be raised now for lack of free space
  uint64_t keptOffline = 0;
  std::vector<DriveLocation> drives;
  std::optional<std::string> teamDefaultNote;

  bool operator==(const StorageState&) const = default;
};

}  // namespace pelk::app::views
