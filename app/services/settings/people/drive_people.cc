/*
 * Turns a drive's people page into a DrivePeople value, answers who can open that drive, and
 * builds the team's roster with grants merged in from several drive pages. fromPage leaves the
 * roster empty, and the questions about members without a grant find nobody until a caller fills
 * it. membersWithoutGrant feeds both unlistedMembers and the everyone case of openerNames, and
 * openerCount starts from the names openerNames returns.
 */
#include "app/services/settings/people/drive_people.h"

#include <algorithm>
#include <set>

namespace pelk::app::views {

using account::PeopleWire::DrivePage;
using account::PeopleWire::OrgPage;

DrivePeople DrivePeople::fromPage(const DrivePage& page, PeopleDate now) {
  DrivePeople d;
  d.whoCanOpen = whoCanOpenFromWire(page.whoCanOpen).value_or(WhoCanOpen::everyone);
  // Set from the word's absence, not from the fallback above: an unknown word also ends as
  // everyone, yet it is no guest view.
  d.guestView = !page.whoCanOpen.has_value();
  d.teamMembers = page.team ? page.team->members : 0;
  d.you.id = page.you.identityID;
  d.you.role = teamRoleFromWire(page.you.role);
  d.you.level = levelFromWire(page.you.level);
  d.you.ends = account::PeopleWire::parseDate(page.you.expiresAt);
  for (const std::string& word : page.you.mayAdd.value_or(std::vector<std::string>{})) {
    // An unknown level is dropped and the others keep their order, so edit, owner, view becomes
    // edit, view.
    if (auto level = driveAccessFromRaw(word)) d.you.mayAdd.push_back(*level);
  }
  d.you.mayAddGuests = page.you.mayAddGuests.value_or(false);
  // fromRow takes the viewer's id, so d.you.id has to be filled before this loop.
  for (const auto& row : page.people) d.people.push_back(PersonAccess::fromRow(row, d.you.id, now));
  return d;
}

std::vector<TeamMember> DrivePeople::membersWithoutGrant() const {
  std::set<std::string> grantees;
  for (const PersonAccess& p : people) {
    if (p.grantID && !p.ended) grantees.insert(p.id);
  }
  std::vector<TeamMember> out;
  for (const TeamMember& m : roster) {
    if (m.role == "member" && !m.suspended && !grantees.contains(m.id)) out.push_back(m);
  }
  return out;
}

std::vector<TeamMember> DrivePeople::unlistedMembers() const {
  std::vector<TeamMember> out = membersWithoutGrant();
  // Any row with the same id takes a member out, even one whose grant has ended.
  std::erase_if(out, [&](const TeamMember& m) {
    return std::ranges::any_of(people, [&](const PersonAccess& p) { return p.id == m.id; });
  });
  return out;
}

std::vector<std::string> DrivePeople::openerNames(WhoCanOpen who) const {
  std::vector<std::string> names;
  std::set<std::string> openers;
  for (const PersonAccess& p : people) {
    if (!p.access || p.suspended) continue;
    if (who == WhoCanOpen::onlyAdded && std::holds_alternative<PersonAccess::Everyone>(p.source)) continue;
    names.push_back(p.name);
    openers.insert(p.id);
  }
  if (who == WhoCanOpen::everyone) {
    for (const TeamMember& m : membersWithoutGrant()) {
      // Someone listed through everyone holds no grant and so is in both lists; without the id
      // check they would be named twice.
      if (!openers.contains(m.id)) names.push_back(m.name);
    }
  }
  return names;
}

int64_t DrivePeople::openerCount(WhoCanOpen who) const {
  const auto named = static_cast<int64_t>(openerNames(who).size());
  if (who == WhoCanOpen::onlyAdded || !roster.empty()) return named;
  // Every listed teammate who is not a Guest is one of the team's members already, named or not
  // (an Admin, a directly added Member, a suspended one), so only the rest are counted unnamed.
  const auto listed = std::ranges::count_if(people, [](const PersonAccess& p) { return p.role != TeamRole::guest; });
  // With 10 on the team, five listed teammates and one Guest, all openers, this is 6 + (10 - 5) =
  // 11. A stale count of 1 beside three listed would give -2, which the floor turns into 0.
  return named + std::max<int64_t>(0, teamMembers - listed);
}

std::vector<std::string> DrivePeople::managerFirstNames() const {
  std::vector<std::string> out;
  for (const PersonAccess& p : people) {
    if (p.access == DriveAccess::manage && !p.suspended) out.push_back(p.firstName());
  }
  return out;
}

std::vector<TeamMember> teamMembers(const OrgPage& page) {
  std::vector<TeamMember> out;
  for (const auto& row : page.people) {
    TeamMember m;
    m.id = row.identityID;
    m.name = row.name ? *row.name : row.email ? *row.email : "Someone";
    m.email = row.email.value_or("");
    m.role = row.role;
    m.you = row.identityID == page.you.identityID;
    m.makesLinks = row.canMakeLinks.value_or(false);
    m.suspended = row.suspended.value_or(false);
    out.push_back(std::move(m));
  }
  return out;
}

TeamMember addGrants(TeamMember member, const std::map<std::string, DrivePage>& drives) {
  for (const auto& [drive, page] : drives) {
    auto row = std::ranges::find_if(page.people, [&](const auto& r) { return r.identityID == member.id; });
    // Only the first row for the member is looked at: if it has no grant or an ended one, the
    // drive is skipped even when a later row holds a live grant.
    if (row == page.people.end() || !row->grantID || row->ended.value_or(false)) continue;
    const std::optional<DriveAccess> level = levelFromWire(row->grantedLevel);
    // Leaving here also skips the end below, so a grant of unknown level cannot shorten a Guest's
    // stay.
    if (!level) continue;
    member.grants[drive] = *level == DriveAccess::manage ? GrantLevel::manage
                           : *level == DriveAccess::edit ? GrantLevel::edit
                                                         : GrantLevel::view;
    if (member.role != "guest") continue;
    if (auto ends = account::PeopleWire::parseDate(row->expiresAt)) {
      member.guestEnds = member.guestEnds ? std::min(*member.guestEnds, *ends) : *ends;
    }
  }
  return member;
}

std::vector<TeamMember> teamMembersWithGrants(const OrgPage& page, const std::map<std::string, DrivePage>& drives) {
  std::vector<TeamMember> out = teamMembers(page);
  for (TeamMember& m : out) m = addGrants(std::move(m), drives);
  return out;
}

}  // namespace pelk::app::views
