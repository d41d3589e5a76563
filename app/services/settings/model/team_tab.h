// TeamTab: the tabs of the team place in their order, each with the raw name it travels as, the
// title its sidebar row and header show and its symbol; which of them a role may open, and the tab
// drawn for an asked one.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "app/services/settings/model/team_role.h"

namespace pelk::app::views {

enum class TeamTab { people, general, sharing, activity, plan };

inline constexpr TeamTab kTeamTabs[] = {TeamTab::people, TeamTab::general, TeamTab::sharing, TeamTab::activity,
                                        TeamTab::plan};

// "people", "general", "sharing", "activity", "plan".
std::string_view rawValue(TeamTab tab);
// Exact raw names only.
std::optional<TeamTab> teamTabFromRaw(std::string_view raw);
std::string_view title(TeamTab tab);
std::string_view symbol(TeamTab tab);

// In tab order: all five for the Owner, all but Plan for an Admin, People alone otherwise.
std::vector<TeamTab> visibleTabs(TeamRole role);
// The asked tab when the role may open it, else People; the ask itself is left as it is.
TeamTab shownTab(TeamTab asked, TeamRole role);

}  // namespace pelk::app::views
