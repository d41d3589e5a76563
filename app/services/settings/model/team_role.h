// TeamRole: the roles a member of a team can hold, with the text the account gives for each, and
// which of them run the team (may change its settings and invite people).
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <string_view>

namespace pelk::app::views {

enum class TeamRole { owner, admin, member, guest };

// "owner", "admin", "member", "guest".
std::string_view rawValue(TeamRole role);
// The role a text names, compared in lower case; any other text counts as a member, so an unknown
// role is given no more than a member may do.
TeamRole teamRoleFromText(std::string_view text);
// Owners and admins.
bool runsTheTeam(TeamRole role);

}  // namespace pelk::app::views
