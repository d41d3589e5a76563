/*
 * Turns roster data into the words and access levels the People page shows, as free functions that
 * keep no state between calls. memberAccess is the centre: it settles one member against one
 * drive, and drivesLine runs it over a list of drives to count or name those that open. Time comes
 * in as `now`, so the same arguments give the same access level. Dates pass through monthDay or
 * the longer format in guestLine, both fed by millis.
 */
#include "app/views/team/model/team_people_rules.h"

#include <QLocale>

#include "app/design/labels/posix_date_formatter.h"

namespace pelk::app::views {
namespace {

// The date formatter is given milliseconds since the epoch; the cast drops any finer part of the
// clock's tick.
int64_t millis(TeamClock t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

std::string monthDay(TeamClock t) { return design::posixDateText(u"MMM d", millis(t)); }

}  // namespace

std::string grantTitle(GrantLevel level) {
  switch (level) {
    case GrantLevel::none:
      return "No access";
    case GrantLevel::view:
      return "Can view";
    case GrantLevel::edit:
      return "Can edit";
    case GrantLevel::manage:
      return "Can manage";
  }
  // Reached when `level` holds a number that matches no enumerator, which a cast can produce; it
  // reads as the lowest level instead of running off the end of the function.
  return "No access";
}

std::optional<GrantLevel> grantLevelFromRaw(int raw) {
  // The range is checked before the cast, so a stored 4 or -1 comes back empty and never becomes a
  // level without a name.
  if (raw < 0 || raw > 3) return std::nullopt;
  return static_cast<GrantLevel>(raw);
}

std::string summaryLine(const TeamPeopleModel& model) {
  if (model.phase == SharePhase::loading || model.phase == SharePhase::unavailable)
    return "Who is on " + model.org + ", and their role";
  const size_t count = model.members.size();
  // The two tallies are independent: an invited guest adds one to each, and is still part of the
  // people count.
  size_t guests = 0, invited = 0;
  for (const TeamMember& m : model.members) {
    if (m.role == "guest") ++guests;
    if (m.invited) ++invited;
  }
  std::string line = model.org;
  line += " \u00b7 " + QLocale::system().toString(static_cast<qlonglong>(count)).toStdString() +
          (count == 1 ? " person" : " people");
  // A zero tally leaves its part out altogether, so a team of one owner reads just "Studio · 1
  // person".
  if (guests > 0) line += " \u00b7 " + std::to_string(guests) + (guests == 1 ? " guest" : " guests");
  if (invited > 0) line += " \u00b7 " + std::to_string(invited) + " invited";
  return line;
}

std::optional<TeamMember> selectedMember(const TeamPeopleModel& model) {
  if (!model.selected) return std::nullopt;
  for (const TeamMember& m : model.members)
    if (m.id == *model.selected) return m;
  return std::nullopt;
}

std::optional<TeamMember> viewerMember(const TeamPeopleModel& model) {
  for (const TeamMember& m : model.members)
    if (m.you) return m;
  return std::nullopt;
}

bool viewerRunsTheTeam(const std::string& viewer) { return viewer == "owner" || viewer == "admin"; }

MemberAccess memberAccess(const TeamMember& member, const TeamDrive& drive, TeamClock now) {
  // The order of these checks decides the answer: a suspended Owner gets none because suspension
  // is tested before the role, and Owners and Admins return before their grants are looked at.
  if (member.suspended) return {GrantLevel::none, "Suspended: opens nothing until it\u2019s undone"};
  if (member.role == "owner") return {GrantLevel::manage, "The Owner manages every drive"};
  if (member.role == "admin") return {GrantLevel::manage, "Admins manage every drive"};
  const bool guest = member.role == "guest";
  // The end is inclusive: a guest whose time equals `now` has already ended. This comes before the
  // grant lookup, so an ended guest opens nothing even where a grant is present.
  if (guest && member.guestEnds && *member.guestEnds <= now)
    return {GrantLevel::none, "Guest access ended " + monthDay(*member.guestEnds)};
  // The level held without a personal grant: edit for a "member" on a drive shared with everyone,
  // none otherwise. A guest gets none here even on such a drive.
  const GrantLevel team = drive.everyone && member.role == "member" ? GrantLevel::edit : GrantLevel::none;
  if (const auto found = member.grants.find(drive.id); found != member.grants.end()) {
    GrantLevel grant = found->second;
    // A Guest never manages a drive, whatever the grant says.
    if (guest && grant > GrantLevel::edit) grant = GrantLevel::edit;
    // An explicit none is an entry of its own and beats the team's level, which is how one person
    // is kept off a drive everyone else edits.
    if (grant == GrantLevel::none) return {GrantLevel::none, "Taken off " + drive.name};
    // From here the grant is at least view. Against a team level of edit, manage reads as raised,
    // edit as the team's own and view as narrowed; against none, any grant reads as added.
    if (grant > team && team == GrantLevel::none) return {grant, "Added to " + drive.name};
    if (grant > team) return {grant, "Raised from " + grantTitle(team) + " for the team"};
    if (grant == team) return {grant, "Everyone on the team"};
    return {grant, std::string("Narrowed from ") + (team == GrantLevel::manage ? "Can manage" : "Can edit") +
                       " for the team"};
  }
  if (guest) return {GrantLevel::none, "Guests open only the drives you add them to"};
  if (drive.everyone) return {team, "Everyone on the team"};
  return {GrantLevel::none, "Only people you add"};
}

std::string drivesLine(const TeamMember& member, const std::vector<TeamDrive>& drives, TeamClock now) {
  if (member.suspended) return "Nothing while suspended";
  // Pointers into the caller's `drives`, used within this call, so no drive is copied.
  std::vector<const TeamDrive*> reached;
  for (const TeamDrive& d : drives)
    if (memberAccess(member, d, now).level != GrantLevel::none) reached.push_back(&d);
  std::string first;
  // With an empty list 0 of 0 would count as all, so the size is tested first: an Owner still
  // reads "Every drive", anyone else "No drives yet".
  if (member.role == "owner" || (!drives.empty() && reached.size() == drives.size())) {
    first = "Every drive";
  } else if (reached.empty()) {
    first = "No drives yet";
  } else if (reached.size() > 2) {
    first = std::to_string(reached.size()) + " of " + std::to_string(drives.size()) + " drives";
  } else {
    first = reached[0]->name;
    if (reached.size() == 2) first += ", " + reached[1]->name;
  }
  if (!member.guestEnds) return first;
  return first + " \u00b7 " + (*member.guestEnds <= now ? "ended " : "until ") + monthDay(*member.guestEnds);
}

std::string guestLine(const TeamMember& member, TeamClock now) {
  std::string line;
  if (!member.guestEnds) {
    line = "No end date";
  } else if (*member.guestEnds > now) {
    line = design::posixDateText(u"MMM d, yyyy, h:mm a", millis(*member.guestEnds));
  } else {
    // No full stop at the end, since the shared tail below begins with one.
    line = "Ended " + monthDay(*member.guestEnds) + ". They open nothing until a drive gives them a new date";
  }
  return line + ". Set on each drive, under Access.";
}

}  // namespace pelk::app::views
