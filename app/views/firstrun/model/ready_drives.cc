/*
 * Finds the first mounted drive in list order and counts the rest, falling back to the first drive
 * when none is mounted.
 */
#include "app/views/firstrun/model/ready_drives.h"

#include <algorithm>

namespace pelk::app::views::firstrun {

ReadyDrives readyDrives(const std::vector<ListedDrive>& drives) {
  ReadyDrives out;
  if (drives.empty()) return out;
  const auto first = std::find_if(drives.begin(), drives.end(), [](const ListedDrive& d) { return d.mounted; });
  if (first == drives.end()) {
    out.shown = 0;
    return out;
  }
  out.shown = static_cast<size_t>(first - drives.begin());
  out.ready = true;
  // The count includes the shown drive, so it is at least 1 here and more never goes negative.
  out.more = static_cast<int>(std::count_if(drives.begin(), drives.end(), [](const ListedDrive& d) { return d.mounted; })) - 1;
  return out;
}

}  // namespace pelk::app::views::firstrun
