/*
 * Finds a drive by id and builds the socket path and the path inside the drive as plain strings,
 * without touching the disk.
 */
#include "app/views/main-window/model/versions_sheet_place.h"

namespace pelk::app::views {

std::optional<VersionsSheetPlace> versionsSheetPlace(const std::string& driveID, const std::vector<RootDrive>& drives,
                                                     const std::optional<std::string>& container) {
  if (!container) return std::nullopt;
  for (size_t i = 0; i < drives.size(); ++i) {
    if (drives[i].id != driveID) continue;
    // The index is valid only for this same list in this order. Container `/c` and socket name
    // `d.sock` give `/c/d.sock`.
    return VersionsSheetPlace{i, *container + "/" + drives[i].socketName, drives[i].mountPath.has_value()};
  }
  return std::nullopt;
}

std::string versionsPath(const std::vector<std::string>& components) {
  std::string path;
  for (const std::string& c : components) path += "/" + c;
  return path.empty() ? "/" : path;
}

}  // namespace pelk::app::views
