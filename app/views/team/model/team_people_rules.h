// The rules of the team's People page: the summary under its title, the open card's member and
// the viewer's own, the display word of a drive level, a member's effective level on a drive with
// the line that explains it, a row's drives line and a guest's end line. Role words are compared
// exactly, as the roster spells them.
//
// Thread-safety: pure; the summary reads the process's locale, the dates its time zone.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/services/settings/live/live_settings_team.h"

namespace pelk::app::views {

using TeamClock = std::chrono::system_clock::time_point;

// "No access", "Can view", "Can edit", "Can manage".
std::string grantTitle(GrantLevel level);

// The raw value 0 to 3 as a level; none outside it.
std::optional<GrantLevel> grantLevelFromRaw(int raw);

// "Who is on <org>, and their role" while loading or unavailable; else "<org> · N people ·
// G guests · I invited", the member count grouped by the system locale, the others plain.
std::string summaryLine(const TeamPeopleModel& model);

// The member the card is open on, none when `selected` names nobody (they left the team).
std::optional<TeamMember> selectedMember(const TeamPeopleModel& model);
// The member marked as the viewer.
std::optional<TeamMember> viewerMember(const TeamPeopleModel& model);

// The viewer's role word is exactly "owner" or "admin".
bool viewerRunsTheTeam(const std::string& viewer);

struct MemberAccess {
  GrantLevel level = GrantLevel::none;
  std::string line;
  bool operator==(const MemberAccess&) const = default;
};

// What the member opens on the drive at `now`, and why: suspension first, then the Owner and
// Admins, an ended Guest, the member's own grant against the team's level, and no grant.
MemberAccess memberAccess(const TeamMember& member, const TeamDrive& drive, TeamClock now);

// The row's drives column: "Nothing while suspended"; "Every drive", "No drives yet", "3 of 4
// drives" or the one or two names; then "until"/"ended" and a Guest's end date.
std::string drivesLine(const TeamMember& member, const std::vector<TeamDrive>& drives, TeamClock now);

// The card's "Guest until" line, ending ". Set on each drive, under Access.".
std::string guestLine(const TeamMember& member, TeamClock now);

}  // namespace pelk::app::views
