/*
 * Filters the fixed tab list by one condition, and the choice of the drawn tab goes through that
 * same filter, so the page and the tab column can't disagree.
 */
#include "app/views/settings/drive/model/drive_tabs_offered.h"

#include <algorithm>

#include "app/services/settings/model/drive_tab.h"

namespace pelk::app::views {

std::vector<DriveTab> visibleDriveTabs(TeamRole role, const DriveSettings& drive) {
  // All three must hold: an Admin on a drive with a sharer gets three tabs.
  const bool dangerOffered = runsTheTeam(role) && !drive.sharedBy && !drive.isGuest;
  std::vector<DriveTab> tabs;
  for (DriveTab tab : kDriveTabs)
    if (tab != DriveTab::danger || dangerOffered) tabs.push_back(tab);
  return tabs;
}

DriveTab shownTab(DriveTab asked, TeamRole role, const DriveSettings& drive) {
  const std::vector<DriveTab> offered = visibleDriveTabs(role, drive);
  return std::find(offered.begin(), offered.end(), asked) != offered.end() ? asked : DriveTab::general;
}

std::string shownTabIdentity(const DriveSettings& drive, DriveTab shown) {
  return drive.id + "-" + std::string(rawValue(shown));
}

}  // namespace pelk::app::views
