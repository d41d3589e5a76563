// Which drive the all-set card points to and how many more it counts as ready in Files. The card's
// sentence says "ready in Files", so it names and counts only drives that are mounted; while none
// is, it names the first drive and says it is not there yet.
//
// Thread-safety: a pure function.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace pelk::app::views::firstrun {

struct ListedDrive {
  std::string name;
  bool mounted = false;
};

struct ReadyDrives {
  std::optional<size_t> shown;  // the position of the drive the card names; none without drives
  int more = 0;                 // the other mounted drives
  bool ready = false;           // the named drive is mounted
  bool operator==(const ReadyDrives&) const = default;
};

// The first mounted drive with the number of the other mounted ones; with none mounted, the first
// drive, not ready, and no more.
ReadyDrives readyDrives(const std::vector<ListedDrive>& drives);

}  // namespace pelk::app::views::firstrun
