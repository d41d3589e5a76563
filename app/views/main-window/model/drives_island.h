// The rail's upper island: which tile shows as the one the window has open, and the menus of its
// own: the "New drive" place's and the island's empty area's. The tiles' menus are RailDrive's.
//
// Thread-safety: pure functions; the entries run on the GUI thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/views/main-window/model/mw_route.h"
#include "app/services/settings/model/window_ask.h"
#include "app/views/values/menu_entry.h"

namespace pelk::app::views::DrivesIsland {

// While the window browses the drive or shows its own places (drive, links, trash); never on the
// team, settings or account places.
bool tileSelected(const MWRoute& route, const std::optional<std::string>& selected, const std::string& driveID);

// The "New drive" place's one entry: "New drive…", running newDrive.
std::vector<MenuEntry> newDriveEntries(std::function<void()> newDrive);

// The island's empty area: "New drive…" asking for the create-drive sheet when the person may make
// drives; else nothing.
std::vector<MenuEntry> islandEntries(bool makesDrives, std::function<void(const WindowAsk&)> show);

}  // namespace pelk::app::views::DrivesIsland
