// Where the versions sheet of a file reads from: the drive of the file, found in the drive list by
// its id, the socket of that drive's daemon in the application-group container, and whether the
// drive is mounted; and the file's path inside its drive as the daemon knows it.
//
// Thread-safety: pure functions over values.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/views/main-window/model/root_rules.h"

namespace pelk::app::views {

struct VersionsSheetPlace {
  size_t drive = 0;  // into the drive list
  std::string socket;
  bool mounted = false;
  bool operator==(const VersionsSheetPlace&) const = default;
};

// The first drive of the list with that id; none without one, or without a container.
std::optional<VersionsSheetPlace> versionsSheetPlace(const std::string& driveID, const std::vector<RootDrive>& drives,
                                                     const std::optional<std::string>& container);

// "/" followed by the components joined with "/"; "/" for none.
std::string versionsPath(const std::vector<std::string>& components);

}  // namespace pelk::app::views
