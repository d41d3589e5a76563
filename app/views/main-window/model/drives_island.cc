/*
 * Decides which drive tile is lit and builds the "New drive" entries, guarding each callback so
 * that an empty one does nothing.
 */
#include "app/views/main-window/model/drives_island.h"

namespace pelk::app::views::DrivesIsland {

bool tileSelected(const MWRoute& route, const std::optional<std::string>& selected, const std::string& driveID) {
  const bool drivesOwn = !route.place || *route.place == MWPlace::drive || *route.place == MWPlace::links ||
                         *route.place == MWPlace::trash;
  // With no drive selected the optional compares unequal to every ID, so no tile is lit.
  return drivesOwn && selected == driveID;
}

std::vector<MenuEntry> newDriveEntries(std::function<void()> newDrive) {
  // Calling an empty std::function throws, so a no-op takes its place.
  return {MenuEntry::verb("new", "New drive\u2026", "plus", true, newDrive ? std::move(newDrive) : [] {})};
}

std::vector<MenuEntry> islandEntries(bool makesDrives, std::function<void(const WindowAsk&)> show) {
  if (!makesDrives) return {};
  return {MenuEntry::verb("new", "New drive\u2026", "plus", true, [show = std::move(show)] {
    if (show) show(WindowAsk{WindowAsk::NewDrive{}});
  })};
}

}  // namespace pelk::app::views::DrivesIsland
