/*
 * Turns the account, the draft and the team into plain decisions, keeping no state between calls.
 * livePhase chooses what the sheet shows, and creationOf settles what one Create sends. The people
 * creationOf picks are in the form newDriveRequests takes, which then gives Guests their end.
 */
#include "app/views/create-drive/model/cd_making.h"

#include <algorithm>

namespace pelk::app::views::createdrive {

bool makesDrives(const std::string& role) { return role == "owner" || role == "admin"; }

CDPhase livePhase(const CDAccountView& account, const std::optional<std::string>& sent, bool listed) {
  using Kind = account::DriveCreation::Kind;
  if (!account.signedIn) return {CDPhase::Loading{}};
  if (!makesDrives(account.role))
    return {CDPhase::NotAllowed{"Ask an Owner or Admin of " + account.orgName + " to make one for you."}};
  // The account can still hold a creation from an earlier sheet; with nothing sent from this one
  // it counts as Ready.
  if (!sent || !account.creation) return {CDPhase::Ready{}};
  switch (account.creation->kind) {
    case Kind::failed: return {CDPhase::Failed{account.creation->text}};
    case Kind::created: return {CDPhase::Created{listed}};
    case Kind::creating:
      if (account.offline) return {CDPhase::Waiting{*account.offline}};
      return {CDPhase::Creating{}};
  }
  return {CDPhase::Ready{}};
}

CDCreation creationOf(const CDDraft& draft, const std::optional<std::vector<TeamMember>>& team) {
  CDCreation c;
  c.whoWord = draft.who == WhoCanOpen::onlyAdded ? "added" : "team";
  c.level = draft.level;
  if (draft.who != WhoCanOpen::onlyAdded || !team) return c;
  // Walking the team and not the picks gives team order, takes a person picked twice once, and
  // drops an id that is not in the team.
  for (const TeamMember& m : *team)
    if (std::ranges::find(draft.adding, m.id) != draft.adding.end()) c.people.push_back(m);
  if (c.level == DriveAccess::manage && anyGuest(c.people)) c.level = DriveAccess::edit;
  return c;
}

std::vector<AddRequest> newDriveRequests(const std::vector<TeamMember>& people, PeopleDate now) {
  return addRequests(people, anyGuest(people) ? std::optional(now + kGuestDays) : std::nullopt);
}

std::string peopleNotAdded(size_t count) {
  return "The drive is made, but the " + (count == 1 ? std::string("person") : std::to_string(count) + " people") +
         " you picked weren\u2019t added. Add them on its Access.";
}

}  // namespace pelk::app::views::createdrive
