/*
 * Builds the list of people the access step offers, narrows it by a search, and works out which
 * levels and texts go with the current picks. offeredPeople feeds both shownPeople and
 * guestPicked, and the answer of guestPicked is the flag the level functions take. Nothing is kept
 * between calls: the pick list and the level go in as arguments and come back as new values.
 */
#include "app/views/create-drive/model/cd_picker.h"

#include <algorithm>

#include "app/services/settings/people/add_people.h"

namespace pelk::app::views::createdrive {

std::vector<TeamMember> offeredPeople(const std::optional<std::vector<TeamMember>>& team) {
  std::vector<TeamMember> out;
  if (!team) return out;
  for (const TeamMember& m : *team) {
    if (m.you || m.suspended || m.role == "owner" || m.role == "admin") continue;
    out.push_back(m);
  }
  return out;
}

std::vector<TeamMember> shownPeople(const std::vector<TeamMember>& offered, std::string_view search) {
  const std::string query = trimmedQuery(search);
  if (query.empty()) return offered;
  std::vector<TeamMember> out;
  for (const TeamMember& m : offered)
    if (containsFolded(m.name, query) || containsFolded(m.email, query)) out.push_back(m);
  return out;
}

bool guestPicked(const std::vector<TeamMember>& offered, const std::vector<std::string>& adding) {
  return std::ranges::any_of(offered, [&](const TeamMember& m) {
    // Looks only at offered people, so a picked id that is not among them never counts as a Guest.
    return m.role == "guest" && std::ranges::find(adding, m.id) != adding.end();
  });
}

std::vector<DriveAccess> pickerLevels(bool guest) {
  if (guest) return {DriveAccess::edit, DriveAccess::view};
  return {DriveAccess::manage, DriveAccess::edit, DriveAccess::view};
}

std::string levelSentence(DriveAccess level, bool guest) {
  std::string s;
  switch (level) {
    case DriveAccess::manage: s = "Change who can open this drive and its folders"; break;
    case DriveAccess::edit: s = "Open, save, rename and delete files"; break;
    case DriveAccess::view: s = "Open and download, never change anything"; break;
  }
  // The sentences above end without a full stop because this suffix brings its own: "delete files"
  // + ". Guests start".
  if (guest) s += ". Guests start with 90 days. Change it on the drive\u2019s Access.";
  return s;
}

// adding is this function's own copy, so the caller's list changes only once it stores the result.
std::vector<std::string> toggled(std::vector<std::string> adding, const std::string& id) {
  if (std::ranges::find(adding, id) == adding.end()) {
    adding.push_back(id);
    return adding;
  }
  std::erase(adding, id);
  return adding;
}

DriveAccess levelAfterGuestChange(DriveAccess level, bool guestNow) {
  // Keeps the level among those pickerLevels(guestNow) offers: manage with a Guest gives edit.
  return guestNow && level == DriveAccess::manage ? DriveAccess::edit : level;
}

std::vector<CDEffectiveRow> effectiveRows(WhoCanOpen who, const std::string& org) {
  const CDEffectiveRow owners{"person.badge.key", "Owner and Admins", "Manage"};
  const CDEffectiveRow guests{"person.crop.circle.badge.clock", "Guests", "Only if you add them"};
  if (who == WhoCanOpen::everyone) return {owners, {"person.2", "Members of " + org, "Edit"}, guests};
  return {owners, {"person.2", "Members", "Only if you add them"}, guests};
}

std::string effectiveHeading(const std::string& cleanName) {
  return "Who can open " + (cleanName.empty() ? std::string("this drive") : cleanName);
}

}  // namespace pelk::app::views::createdrive
