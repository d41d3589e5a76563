// Where the main window keeps a person's view choice: the drive shown last, whether a drive is
// shown in columns (for every folder of it), and the view picked for one folder when it differs
// from the automatic one. Stored in the application's defaults.
//
// Thread-safety: pure functions over Defaults, which any thread may use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/models/items/mw_item.h"
#include "app/models/items/mw_page.h"
#include "platform/desktop/defaults.h"

namespace pelk::app::views {

// The id of the drive shown last.
inline constexpr const char* kShownDriveKey = "mainWindow.drive";
// "mainWindow.columns." + drive id: a bool.
std::string columnsKey(const std::string& driveID);
// "mainWindow.view." + drive id + "." + folder id in decimal (0 at the root): "mosaic" or "list".
std::string viewKey(const std::string& driveID, uint64_t folder);

// The choice in force for a folder: columns when the drive's flag is true; else the folder's text
// when it is exactly "mosaic", "list" or "columns"; else none (automatic).
std::optional<MWView> storedView(const desktop::Defaults& defaults, const std::string& driveID, uint64_t folder);

// Whether picking mosaic or list over these items is what the window would show anyway: list
// where the automatic layout is the list, mosaic anywhere else.
bool isAutomatic(MWView choice, const std::vector<MWItem>& items);

}  // namespace pelk::app::views
