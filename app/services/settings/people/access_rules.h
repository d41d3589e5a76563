// The rules behind a drive's Access tab: what the viewer may change for one person, the levels
// they may offer, the reason line of each way of reaching a drive, the proposal shown before a
// level change is saved, the groups of the people list, the managers line, and whole calendar
// days between two dates.
//
// Thread-safety: pure; daysBetween reads the process's time zone.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/services/settings/people/drive_people.h"

namespace pelk::app::views {

struct PersonRow {
  // What the viewer may do to one person's access on one drive; the empty value changes and
  // explains nothing.
  struct Allowed {
    std::vector<DriveAccess> levels;  // offered in the level chip, in order; empty: not changed here
    bool remove = false;
    std::optional<std::string> removeWhy;  // why removal is not offered
    bool suspend = false;                  // suspending, or undoing one
    std::optional<std::string> why;        // why the level cannot be changed
    bool operator==(const Allowed&) const = default;

    // Only a viewer who manages the drive changes anything, and never their own row.
    static Allowed make(const DrivePeople::You& viewer, const PersonAccess& person);
  };
};

// The levels a viewer of this role may choose for the person: none for those who run the team, a
// Guest never Can manage, and only those who run the team make a manager.
std::vector<DriveAccess> offeredLevels(TeamRole viewer, const PersonAccess& person);

// "Added directly by you", "Added directly by " + name, "Added to " + folder, "Included because
// they manage this drive", "Everyone on the team".
std::string reason(const PersonAccess::Source& source);

// A proposed change, shown before anything is sent.
struct AccessChange {
  std::string before, after, why;
  std::optional<std::string> note;
  std::string verb;
  bool destructive = false;
  std::optional<std::string> aftermath;
  bool operator==(const AccessChange&) const = default;

  // Setting the person to `level` on the drive of that display name; the new line always names
  // the viewer as the granter.
  static AccessChange levelChange(const PersonAccess& person, DriveAccess level, const std::string& driveName);
};

// One group of the people list, under its header.
struct AccessGroup {
  std::string title;
  std::string symbol;
  std::vector<PersonAccess> people;
  bool operator==(const AccessGroup&) const = default;
};

// The list cut into "Always, because they run the team", "Everyone on the team", "Added on this
// drive" and "Guests", in that order, empty groups left out; with showEveryone an empty "Everyone
// on the team" stands where it belongs. Nobody is re-sorted.
std::vector<AccessGroup> accessGroups(const std::vector<PersonAccess>& people, bool showEveryone);

// "Owners and Admins" for nobody, else the names as a list read aloud: "Ana", "Ana and Bo",
// "Ana, Bo and Cy".
std::string managersLine(const std::vector<std::string>& names);

// Whole calendar days from the earlier date's day to the later's in the process's time zone,
// negative when the later is in fact on an earlier day; 0 when the calendar cannot tell.
int64_t daysBetween(PeopleDate later, PeopleDate earlier);

}  // namespace pelk::app::views
