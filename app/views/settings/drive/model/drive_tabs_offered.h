// Which tabs of a drive's settings a person is offered, and which one the page draws: the Danger
// zone is only for an Owner or Admin, not a Guest, on a drive of their own organization.
//
// Thread-safety: pure functions.
#pragma once

#include <string>
#include <vector>

#include "app/services/settings/model/drive_settings.h"
#include "app/services/settings/model/team_role.h"
#include "app/services/settings/model/window_ask.h"

namespace pelk::app::views {

// In the tab column's order: all four, without the Danger zone for a Member or a Guest, on a
// drive another workspace shared, or for someone who is a Guest of the organization.
std::vector<DriveTab> visibleDriveTabs(TeamRole role, const DriveSettings& drive);
// The tab asked for when it is offered, else General.
DriveTab shownTab(DriveTab asked, TeamRole role, const DriveSettings& drive);
// The drive id, "-" and the shown tab's raw name: a new one starts the scrolled content afresh.
std::string shownTabIdentity(const DriveSettings& drive, DriveTab shown);

}  // namespace pelk::app::views
