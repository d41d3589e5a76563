// The files behind what the main window shows: the drive is mounted as a folder, so the shown
// folder and every listed item (of the page or of a column) are paths under the mount root, and a
// poster is kept under a key that changes with the file.
//
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/models/items/mw_item.h"
#include "app/models/items/mw_page.h"

namespace pelk::app::views {

// The names leading to the item's file from the drive's root: the crumbs of the folder holding it
// (the whole trail for an item of the page, the trail cut to the column for a column's item) and
// its name; without an item, the trail's names.
std::vector<std::string> pathComponents(const MWPage& page, const std::optional<MWItem>& item);

// The root with the components appended; the root itself (without a trailing slash, "/" kept)
// for none.
std::string pathUnder(const std::string& root, const std::vector<std::string>& components);

// A poster's key: drive id "/" item id "/" size "/" modification time in seconds since 1970, the
// shortest decimal that reads back to the same double, with ".0" when whole ("0.0" undated).
std::string posterCacheKey(const std::string& driveID, const MWItem& item);

}  // namespace pelk::app::views
