// Where a drive's home store is among the store folders found on the mounted disks, and whether a
// disk bearing the recorded name is mounted at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "daemon/core/stores/storage.h"
#include "daemon/core/stores/volume/volume.h"

namespace pelk::stores::volume {

struct Home {
  enum class Where { Mac, Attached, Away, Several };
  Where where = Where::Mac;
  Found found;        // Attached
  std::string name;   // Away, Several: the recorded disk name
  uint32_t count = 0; // Several: how many found folders carry the home store
};

Home home(const Storage& storage, const std::vector<Found>& found);
// True when the record has a home disk with a non-empty name and a local mount bears that name.
bool gone(const Storage& storage, const std::vector<Mount>& mounts);

}  // namespace pelk::stores::volume
