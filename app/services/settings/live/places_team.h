// What the window's team place hands its team page: the team model the page draws, made afresh
// each time from the live team's model and this device's facts, and the page's actions over the
// live team and the window; and the drive page's way to a person on the team's People tab.
//
// The page draws the session's organization while the team has not named one (before any load
// it still holds a placeholder), keeps a failure or a refusal on show while offline and shows a
// loaded team as offline then; its drive tiles are this device's mounted drives in their order,
// each in its stored colour, open to everyone unless the loaded team says otherwise.
//
// The actions that change someone start a task on the GUI thread and return: the task runs the
// live team's request, shows its outcome and loads the team again (LiveTeam::runTeamAction). A
// role text is read when the task runs; a text that names none of the four roles sends nothing.
//
// Thread-safety: GUI thread only; the live team must outlive the actions made over it, and a task
// whose live team has gone does nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/services/settings/live/live_settings_team.h"
#include "app/services/settings/model/settings_navigator.h"

namespace pelk::app::views {

// One mounted drive as the team page needs it: its id, its published name and the colour name
// stored for it (storedDriveColourName).
struct TeamMount {
  std::string id;
  std::string name;
  std::string colour;
  bool operator==(const TeamMount&) const = default;
};

// The placeholder a team model holds before its first load.
inline constexpr const char* kPlaceholderOrg = "QXT";

// The drive's tile: its colour's picture, the colour itself (pitch when the name is not one of the
// palette's), and whether everyone opens it, as the entry of the same id among `known` says (true
// without one).
TeamDrive teamDrive(const TeamMount& mount, const std::vector<TeamDrive>& known);

// The model the team page draws: `team` with the organization's name (`sessionOrg`, the signed-in
// record's, when `team` has none or the placeholder; "your team" without a session), the phase
// seen through `online`, and the tiles of `mounts`.
TeamPeopleModel teamModel(const TeamPeopleModel& team, const std::optional<std::string>& sessionOrg, bool online,
                          const std::vector<TeamMount>& mounts);

// The window's own actions the team page reaches.
struct TeamWindow {
  std::function<void()> invite;
  std::function<void()> transfer;
  std::function<void(const std::string& drive, DriveTab tab)> openDrive;
};

// The team page's ten actions, in the page's order.
struct TeamActions {
  std::function<void()> invite;
  std::function<void(const std::optional<std::string>& id)> select;
  std::function<void(const TeamMember& member, const std::string& role)> setRole;
  std::function<void(const TeamMember& member, bool on)> setLinks;
  std::function<void(const std::optional<TeamMember>& member)> askRemove;
  std::function<void(const TeamMember& member)> remove;
  std::function<void(const TeamMember& member, bool on)> suspend;
  std::function<void(const TeamDrive& drive)> driveAccess;
  std::function<void()> transfer;
  std::function<void()> retry;
};

// Opens a member's details (none closes them) and clears the last outcome; sends nothing.
void selectMember(LiveTeam& live, const std::optional<std::string>& id);
// The role text in any case ("Admin", "guest"); any other text answers failed and sends nothing.
void setMemberRole(LiveTeam& live, const TeamMember& member, const std::string& role);
void setMemberLinks(LiveTeam& live, const TeamMember& member, bool on);
// Closes the member's details first.
void removeMember(LiveTeam& live, const TeamMember& member);
// on suspends the member; off lifts the suspension.
void suspendMember(LiveTeam& live, const TeamMember& member, bool on);
// Loads the team again, with no outcome.
void retryTeam(LiveTeam& live);

// Asking to remove does nothing here: the page asks its own question and then calls remove.
TeamActions teamActions(LiveTeam& live, TeamWindow window);

// The drive page's person: the People tab, that person, and the ask that has the window show the
// team place on them. Without a navigator nothing happens.
void openPerson(SettingsNavigator* navigator, const std::string& id);

}  // namespace pelk::app::views
