// What a disk tile says of a disk's room: its free space, and of how much when the total is known.
//
// Thread-safety: pure functions.
#pragma once

#include <string>

#include "app/services/settings/model/disk_choice.h"

namespace pelk::app::views {

// "12 GB free", or "12 GB free of 500 GB" with a total.
std::string diskFreeLine(const DiskChoice& disk);

}  // namespace pelk::app::views
