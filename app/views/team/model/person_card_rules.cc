/*
 * Decides what one person's card offers, mostly from a single question: may the viewer manage the
 * member? cardControls uses the answer for the keys, the link switch and the menu, and roleChoices
 * asks it again for each role. A viewer who runs the team still sees the rail on a non-Owner they
 * can't manage, with one reason for the refusal; other viewers get a menu of "Copy email" alone.
 */
#include "app/views/team/model/person_card_rules.h"

#include "app/views/team/model/team_people_rules.h"

namespace pelk::app::views {

bool canManage(const TeamPeopleModel& model, const TeamMember& member) {
  if (!viewerRunsTheTeam(model.viewer)) return false;
  if (member.you) return false;
  if (member.role == "owner") return false;
  if (member.role == "admin" && model.viewer != "owner") return false;
  return model.phase == SharePhase::ready;
}

bool roleAllowed(const TeamPeopleModel& model, const TeamMember& member, const std::string& role) {
  if (!canManage(model, member)) return false;
  return role != "admin" || model.viewer == "owner";
}

// The order settles which cause is named: an Admin's own card gives the own-role reason even
// offline. The last line is returned without a check, so call this just when a role is refused.
std::string roleWhy(const TeamPeopleModel& model, const TeamMember& member) {
  if (member.you) return "You can\u2019t change your own role";
  if (model.phase != SharePhase::ready) return "Changes wait until you\u2019re back online";
  return "Only the Owner makes or changes Admins";
}

std::vector<RoleChoice> roleChoices(const TeamPeopleModel& model, const TeamMember& member) {
  std::vector<RoleChoice> choices{{"guest", "Guest"}, {"member", "Member"}, {"admin", "Admin"}};
  for (RoleChoice& c : choices) c.allowed = roleAllowed(model, member, c.role);
  return choices;
}

CardControls cardControls(const TeamPeopleModel& model, const TeamMember& member) {
  CardControls c;
  const bool runs = viewerRunsTheTeam(model.viewer);
  const bool manage = canManage(model, member);
  const bool owner = member.role == "owner";
  c.rail = !owner && runs;
  if (c.rail) {
    c.choices = roleChoices(model, member);
    // A rail that refuses nothing has nothing to explain.
    for (const RoleChoice& choice : c.choices)
      if (!choice.allowed) c.why = roleWhy(model, member);
  }
  c.adminNote = c.rail && member.role != "admin" && model.viewer == "owner" && manage;
  c.drivesNote = runs;
  c.guest = member.role == "guest" && runs;
  if (c.guest) {
    c.linksLine = manage ? "Off by default. Links carry team files outside the team."
                         : "Only the Owner or an Admin turns this on.";
    c.linksSwitch = manage;
  }
  c.keys = manage;
  if (manage) {
    c.suspendKey = member.suspended ? "Undo suspend" : "Suspend";
    c.removeKey = "Remove from " + model.org;
  }
  // With these conditions met, canManage can have failed for one cause alone: the member is an
  // Admin and the viewer is not the Owner.
  c.onlyOwnerChangesAdmin =
      !manage && runs && !member.you && !owner && model.phase == SharePhase::ready;

  c.menu.push_back({"Copy email", "envelope", "copyEmail"});
  if (runs && !owner) {
    CardMenuEntry role{"Change role", "person.badge.key", ""};
    // The member's present role is disabled here although the rail marks it allowed, so an Owner
    // on a Member can choose Guest or Admin.
    for (const RoleChoice& choice : roleChoices(model, member))
      role.entries.push_back(
          {choice.label, "", "role:" + choice.role, choice.allowed && choice.role != member.role});
    c.menu.push_back(role);
    if (member.role == "guest")
      c.menu.push_back({member.makesLinks ? "Stop share links\u2026" : "Allow share links", "link",
                        member.makesLinks ? "stopLinks" : "allowLinks", manage});
  }
  // Without the right to manage, both entries are absent, unlike the guest's link entry above,
  // which stays but is disabled.
  if (manage) {
    CardMenuEntry suspend{member.suspended ? "Undo suspend\u2026" : "Suspend\u2026", "pause.circle",
                          member.suspended ? "undoSuspend" : "suspend"};
    suspend.divider = true;
    c.menu.push_back(suspend);
    CardMenuEntry remove{"Remove from " + model.org + "\u2026", "person.badge.minus", "remove"};
    remove.destructive = true;
    c.menu.push_back(remove);
  }
  return c;
}

}  // namespace pelk::app::views
