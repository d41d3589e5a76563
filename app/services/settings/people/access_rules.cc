/*
 * Works out from roles, levels and the source of an access what a viewer may change for a person,
 * and builds the texts and groups that show it. Allowed::make settles the refusals first and then
 * asks offeredLevels for the choices; levelChange words the old state with reason. accessGroups
 * places people by role first and source second, and finds its groups again by their titles.
 * Nothing is kept between calls.
 */
#include "app/services/settings/people/access_rules.h"

#include <unicode/calendar.h>

#include <algorithm>
#include <memory>

#include "app/design/labels/role_mark.h"

namespace pelk::app::views {
namespace {

// A grant at Can manage that has not ended; a manager's access only an Owner or Admin changes.
bool managesTheDrive(const PersonAccess& p) { return p.grantLevel == DriveAccess::manage && !p.ended; }

const char* const kSeparator = " \u00B7 ";

}  // namespace

// The person's role is tested before the viewer's, so nobody is offered a level for an Owner or
// Admin. The viewer's own level is not looked at here; Allowed::make has checked it before it
// calls. An Admin choosing for a Member gets manage, edit and view, but for a Guest only edit and
// view.
std::vector<DriveAccess> offeredLevels(TeamRole viewer, const PersonAccess& person) {
  if (runsTheTeam(person.role)) return {};
  if (person.role == TeamRole::guest || !runsTheTeam(viewer)) return {DriveAccess::edit, DriveAccess::view};
  return {DriveAccess::manage, DriveAccess::edit, DriveAccess::view};
}

PersonRow::Allowed PersonRow::Allowed::make(const DrivePeople::You& viewer, const PersonAccess& person) {
  // A viewer with no level at all also differs from manage and leaves here with the empty value.
  if (viewer.level != DriveAccess::manage || person.isMe) return {};
  const bool runs = runsTheTeam(viewer.role);
  Allowed a;
  // Set before the return for those who run the team, so an Owner viewing an Admin may suspend
  // although no level is offered. An Owner is never suspended, and an Admin only by an Owner.
  a.suspend = runs && person.role != TeamRole::owner &&
              (viewer.role == TeamRole::owner || person.role != TeamRole::admin);
  if (runsTheTeam(person.role)) return a;
  const bool guest = person.role == TeamRole::guest;
  // A viewer who does not run the team is stopped by a Guest or by a running manage grant. An
  // ended manage grant does not stop them: that Member is offered edit and view.
  if (runs || (!guest && !managesTheDrive(person))) {
    a.levels = offeredLevels(viewer.role, person);
    // Removing takes away a grant, so it needs a grant's ID. Without one, only access through the
    // whole team gets an explanation; access through a folder gets neither removal nor a text.
    a.remove = person.grantID.has_value();
    if (!person.grantID && std::holds_alternative<PersonAccess::Everyone>(person.source)) {
      a.removeWhy = "To take " + person.firstName() + " off, change it to Only people I add.";
    }
    return a;
  }
  a.why = guest ? "Only an Owner or Admin changes a Guest\u2019s access." : "Only an Owner or Admin changes a manager.";
  return a;
}

// The team line is the fallthrough: it answers for a source that is none of the three tested.
std::string reason(const PersonAccess::Source& source) {
  if (const auto* added = std::get_if<PersonAccess::Added>(&source)) {
    return added->by == "you" ? "Added directly by you" : "Added directly by " + added->by;
  }
  if (const auto* folder = std::get_if<PersonAccess::Folder>(&source)) return "Added to " + folder->name;
  if (std::holds_alternative<PersonAccess::RunsTheTeam>(source)) return "Included because they manage this drive";
  return "Everyone on the team";
}

// Only builds the proposal. The old line uses the access and source the person has now, and an
// empty access reads "No access"; the new line uses the level passed in. note and destructive keep
// their defaults.
AccessChange AccessChange::levelChange(const PersonAccess& person, DriveAccess level, const std::string& driveName) {
  const std::string first = person.firstName();
  AccessChange c;
  c.before = first + kSeparator + std::string(driveAccessTitle(person.access)) + kSeparator + reason(person.source);
  c.after = first + kSeparator + std::string(driveAccessTitle(level)) + " \u00B7 Added directly by you";
  c.why = "Why: you set this on " + driveName + ". " + first + "\u2019s team role is " +
          design::roleTitle(rawValue(person.role)) + ".";
  c.verb = "Save";
  c.aftermath = first + " isn\u2019t sent an email or message. You can change it back here any time.";
  return c;
}

std::vector<AccessGroup> accessGroups(const std::vector<PersonAccess>& people, bool showEveryone) {
  AccessGroup runs{"Always, because they run the team", "shield", {}};
  AccessGroup everyone{"Everyone on the team", "person.3", {}};
  AccessGroup added{"Added on this drive", "person.badge.plus", {}};
  AccessGroup guests{"Guests", "eye", {}};
  for (const PersonAccess& p : people) {
    // The role comes first, so a Guest whose source is Everyone still lands under Guests.
    if (p.role == TeamRole::guest) {
      guests.people.push_back(p);
    } else if (std::holds_alternative<PersonAccess::RunsTheTeam>(p.source)) {
      runs.people.push_back(p);
    } else if (std::holds_alternative<PersonAccess::Everyone>(p.source)) {
      everyone.people.push_back(p);
    } else {
      added.people.push_back(p);
    }
  }
  std::vector<AccessGroup> groups;
  for (AccessGroup* g : {&runs, &everyone, &added, &guests}) {
    if (!g->people.empty()) groups.push_back(std::move(*g));
  }
  // Groups are recognised by their title, so the literals here must stay equal to those above.
  // groupLine in access_tab.cc compares the same texts.
  const auto has = [&](const std::string& title) {
    return std::ranges::any_of(groups, [&](const AccessGroup& g) { return g.title == title; });
  };
  if (showEveryone && !has("Everyone on the team")) {
    const bool afterRuns = !groups.empty() && groups.front().title == "Always, because they run the team";
    // Goes in at index 1 behind those who run the team, else at the front: runs and added become
    // runs, everyone, added.
    groups.insert(groups.begin() + (afterRuns ? 1 : 0), AccessGroup{"Everyone on the team", "person.3", {}});
  }
  return groups;
}

std::string managersLine(const std::vector<std::string>& names) {
  if (names.empty()) return "Owners and Admins";
  std::string line = names.front();
  // The last name is joined by " and ", those between by a comma: for three names, i = 1 adds ",
  // Bo" and i = 2 adds " and Cy".
  for (size_t i = 1; i < names.size(); ++i) line += (i + 1 == names.size() ? " and " : ", ") + names[i];
  return line;
}

// Both dates are cut back to local midnight before counting, so 23:00 to 01:00 the next day is 1,
// though only two hours apart.
int64_t daysBetween(PeopleDate later, PeopleDate earlier) {
  using namespace std::chrono;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> c(icu::Calendar::createInstance(status));
  if (U_FAILURE(status)) return 0;
  const auto ms = [](PeopleDate d) { return static_cast<UDate>(duration_cast<milliseconds>(d.time_since_epoch()).count()); };
  // The start of the later date's day, then the same for the earlier one on the calendar itself,
  // so a day of 23 or 25 hours counts once.
  c->setTime(ms(later), status);
  c->set(UCAL_HOUR_OF_DAY, 0);
  c->set(UCAL_MINUTE, 0);
  c->set(UCAL_SECOND, 0);
  c->set(UCAL_MILLISECOND, 0);
  const UDate laterDay = c->getTime(status);
  // The same calendar is set again, so both midnights use one time zone. It must be left at the
  // earlier one, as fieldDifference counts from where the calendar stands.
  c->setTime(ms(earlier), status);
  c->set(UCAL_HOUR_OF_DAY, 0);
  c->set(UCAL_MINUTE, 0);
  c->set(UCAL_SECOND, 0);
  c->set(UCAL_MILLISECOND, 0);
  // ICU calls handed a failed status do nothing, so one check here covers the calls above.
  if (U_FAILURE(status)) return 0;
  // fieldDifference moves the calendar towards the target and answers the whole days it took.
  const int32_t days = c->fieldDifference(laterDay, UCAL_DATE, status);
  return U_SUCCESS(status) ? days : 0;
}

}  // namespace pelk::app::views
