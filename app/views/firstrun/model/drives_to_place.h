// Which drives a new default disk is recorded for when the person picks a disk other than the one
// the cache root is on: those that may already hold files here stay where they are (their figures
// are unknown, the drive has no entry, or it keeps bytes on this computer); the rest, holding
// nothing here, are left out and move to the new disk later.
//
// Thread-safety: a pure function.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/models/disk_room.h"

namespace pelk::app::views::firstrun {

// `ids` in their order, keeping those that may hold files here.
std::vector<std::string> drivesToPlace(const std::vector<std::string>& ids,
                                       const std::optional<std::map<std::string, models::DriveSpace>>& perDrive);

}  // namespace pelk::app::views::firstrun
