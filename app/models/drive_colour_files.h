// The files of the drive colours: the colour names the application carries as pictures (its
// resources' "DriveColors" folder, ":/DriveColors/<name>.png", where the colours' loader and
// image cache read them), the place of a drive's generated volume icon in the group container's
// "icons/" folder, and removing such a file without a word.
//
// Thread-safety: driveColourNames lists its folder once per process, on the first call from any
// thread, and keeps the list; the other functions may be called from any thread and block on the
// file system.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/app_places.h"

namespace pelk::app::views {

inline constexpr char kDriveColourFolder[] = ":/DriveColors";

// The names of the ".png" files in `folder` (a resource folder or one on disk) without their
// extension, in ascending order; none for a folder that is missing or cannot be listed.
std::vector<std::string> driveColourNamesIn(const std::string& folder);
// driveColourNamesIn(kDriveColourFolder), listed once and kept.
const std::vector<std::string>& driveColourNames();

// The icons folder + name + ".icns"; none without the group container, and none for a name that
// would not be one file directly inside that folder.
std::optional<std::string> driveIconURL(const desktop::AppPlaces& places, std::string_view name);

// Removes the file (or folder, with what it holds) at `path`; a failure is dropped.
void removeItemQuietly(const std::string& path);

}  // namespace pelk::app::views
