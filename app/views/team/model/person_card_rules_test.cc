// The person card's controls as one table over the viewer, the member and the phase: the rail
// and its picks, the reason a refused segment gives, the notes, the keys and the menu.
#include <gtest/gtest.h>

#include "app/views/team/model/person_card_rules.h"

namespace pelk::app::views {
namespace {

TeamPeopleModel model(std::string viewer, SharePhase phase = SharePhase::ready) {
  TeamPeopleModel m;
  m.org = "Studio";
  m.viewer = std::move(viewer);
  m.phase = phase;
  return m;
}

// Leaves makesLinks and suspended at their defaults, which the table relies on for "allowLinks"
// and "suspend".
TeamMember member(std::string role, bool you = false) {
  TeamMember m;
  m.id = "bo";
  m.name = "Bo Lind";
  m.role = std::move(role);
  m.you = you;
  return m;
}

// The picks of the rail as "GMA" letters (lower case: refused), "-" without a rail.
std::string picks(const CardControls& c) {
  if (!c.rail) return "-";
  std::string s;
  // "GMa" means that Guest and Member may be picked and Admin is refused.
  for (const RoleChoice& r : c.choices) s += r.allowed ? static_cast<char>(std::toupper(r.label[0])) : static_cast<char>(std::tolower(r.label[0]));
  return s;
}

// The menu as its entries' actions, a disabled one in brackets, a menu's entries in braces.
std::string menu(const CardControls& c) {
  std::string s;
  for (const CardMenuEntry& e : c.menu) {
    if (!s.empty()) s += " ";
    if (e.divider) s += "| ";
    // "Change role" has an empty action, so its title stands in for it.
    std::string a = e.action.empty() ? e.title : e.action;
    if (!e.entries.empty()) {
      a += "{";
      // "role:" is five characters long, so index 5 is the first letter of the role word:
      // "role:guest" gives g. A disabled entry gives "_", so an Owner on a Member reads "{g_a}".
      for (const CardMenuEntry& sub : e.entries) a += sub.enabled ? sub.action.substr(5, 1) : "_";
      a += "}";
    }
    s += e.enabled ? a : "[" + a + "]";
  }
  return s;
}

TEST(PersonCard, ControlsByViewerMemberAndPhase) {
  constexpr const char* kAdmins = "Only the Owner makes or changes Admins";
  constexpr const char* kOwn = "You can\u2019t change your own role";
  constexpr const char* kWait = "Changes wait until you\u2019re back online";
  struct Case {
    std::string viewer, role;
    bool you;
    SharePhase phase;
    std::string picks, why;
    bool adminNote, keys, onlyOwner;
    std::string menu;
  };
  const SharePhase R = SharePhase::ready, O = SharePhase::offline;
  // The Owner's own card has no rail because of the role, not the `you` flag; an Admin's own card
  // keeps the rail, refused, with the own-role reason. That flag also keeps onlyOwner false there,
  // while another Admin's card sets it. The failed phase gives the same waiting reason as offline,
  // as any phase but ready would.
  const std::vector<Case> cases{
      {"owner", "owner", true, R, "-", "", false, false, false, "copyEmail"},
      {"admin", "owner", false, R, "-", "", false, false, false, "copyEmail"},
      {"owner", "admin", false, R, "GMA", "", false, true, false,
       "copyEmail Change role{gm_} | suspend remove"},
      {"owner", "member", false, R, "GMA", "", true, true, false,
       "copyEmail Change role{g_a} | suspend remove"},
      {"owner", "guest", false, R, "GMA", "", true, true, false,
       "copyEmail Change role{_ma} allowLinks | suspend remove"},
      {"admin", "admin", false, R, "gma", kAdmins, false, false, true, "copyEmail Change role{___}"},
      {"admin", "admin", true, R, "gma", kOwn, false, false, false, "copyEmail Change role{___}"},
      {"admin", "member", false, R, "GMa", kAdmins, false, true, false,
       "copyEmail Change role{g__} | suspend remove"},
      {"admin", "guest", false, R, "GMa", kAdmins, false, true, false,
       "copyEmail Change role{_m_} allowLinks | suspend remove"},
      {"owner", "member", false, O, "gma", kWait, false, false, false, "copyEmail Change role{___}"},
      {"admin", "guest", false, SharePhase::failed, "gma", kWait, false, false, false,
       "copyEmail Change role{___} [allowLinks]"},
      {"member", "guest", false, R, "-", "", false, false, false, "copyEmail"},
      {"guest", "admin", false, R, "-", "", false, false, false, "copyEmail"},
  };
  for (const Case& c : cases) {
    const CardControls got = cardControls(model(c.viewer, c.phase), member(c.role, c.you));
    const std::string at = c.viewer + " on " + c.role + (c.you ? " (you)" : "");
    EXPECT_EQ(picks(got), c.picks) << at;
    EXPECT_EQ(got.why, c.why) << at;
    EXPECT_EQ(got.adminNote, c.adminNote) << at;
    EXPECT_EQ(got.keys, c.keys) << at;
    EXPECT_EQ(got.onlyOwnerChangesAdmin, c.onlyOwner) << at;
    EXPECT_EQ(menu(got), c.menu) << at;
    // Rests on the viewer's role alone, so the note stays while offline and on the Owner's card.
    EXPECT_EQ(got.drivesNote, c.viewer == "owner" || c.viewer == "admin") << at;
  }
}

TEST(PersonCard, GuestSectionAndKeysFollowTheMember) {
  TeamMember guest = member("guest");
  // This flag and the next are set so that the opposite wording to the table's shows: stopping
  // links and undoing a suspension.
  guest.makesLinks = true;
  guest.suspended = true;
  const CardControls owner = cardControls(model("owner"), guest);
  EXPECT_TRUE(owner.guest);
  EXPECT_TRUE(owner.linksSwitch);
  // The line follows whether the viewer may manage the guest, not makesLinks, which is true here.
  EXPECT_EQ(owner.linksLine, "Off by default. Links carry team files outside the team.");
  EXPECT_EQ(owner.suspendKey, "Undo suspend");
  EXPECT_EQ(owner.removeKey, "Remove from Studio");
  // A managed guest's menu runs copy, roles, links, suspend, remove, at 0 to 4. Other members have
  // no links entry, so their suspend entry stands at 2 and these indexes hold for a guest alone.
  EXPECT_EQ(owner.menu[2].title, "Stop share links\u2026");
  EXPECT_EQ(owner.menu[3].title, "Undo suspend\u2026");
  EXPECT_EQ(owner.menu[4].title, "Remove from Studio\u2026");
  EXPECT_TRUE(owner.menu[4].destructive);

  // Going offline takes away managing but not the guest section: the switch locks and the other
  // line shows. A viewer who doesn't run the team gets no section, as the last check shows.
  const CardControls offline = cardControls(model("owner", SharePhase::offline), guest);
  EXPECT_FALSE(offline.linksSwitch);
  EXPECT_EQ(offline.linksLine, "Only the Owner or an Admin turns this on.");
  EXPECT_FALSE(cardControls(model("member"), guest).guest);
}

}  // namespace
}  // namespace pelk::app::views
