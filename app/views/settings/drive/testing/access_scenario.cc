// pelk-access-scenario: a drive's Access tab and the Team place it leads to, used as a person
// would, through the application's own program, in namespaces of its own, on a person's desktop
// (app/spine/testing/person_desktop.h):
//   pelk-access-scenario --namespace access WORK   (as root, in a fresh network and mount namespace)
// lays a home with the drive Studio under WORK and runs itself on that desktop:
//   pelk-access-scenario --scenario access WORK
// Ana, an Owner of Acme, signs in from the tray; Bea, a Member, was added on Studio at Can edit,
// and Olu, the other Owner, opens it because he runs the team. The Settings of Studio's row opens
// the drive's place; on its Access tab, Bea's More menu's Show Bea on Team brings the Team place
// with Bea's card; the card's Studio row leads back to the Access tab, where Olu's row, which has
// no menu, shows him on Team through its chevron. On the Team place, reached from the window's
// sidebar, the person opens the invite sheet, types an address and sends it: the sheet is drawn
// its 640 wide before and after, says the invite went, and the gateway took it. Every check is one line of WORK/report, with a picture of the screen
// for each step; the exit status is 0 when every check passed.
#include <QCoreApplication>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "app/spine/testing/person_desktop.h"

namespace {

using namespace pelk;
using spine::testing::AccessibleTree;
using spine::testing::kProgramName;
using spine::testing::PersonDesktop;
using spine::testing::ProgramTray;
using spine::testing::spinFor;

const spine::testing::LaidDrive kStudio{"01hzx3q9m8bcdefghjkmnpqrsa", "Studio", "studio", 's'};
constexpr const char* kOrg = "org-acme";
// The invite sheet's width in the window, whatever it holds.
constexpr int kSheetWidth = 640;
const std::string kInvited = "cy@example.test";

spine::testing::DesktopPlaces g_places;
std::ofstream g_report;
mounting::testing::ScenarioReport g_steps(g_report);

std::string said(const QString& text) { return text.toStdString(); }

// The open person card's row for Studio ("Studio, <level>, <line>. Open its Access."), which the
// member list does not have.
std::optional<AccessibleTree::Node> cardsStudioRow(const AccessibleTree& tree) {
  return tree.find(kProgramName, [](const QString& n) {
    return n.startsWith(QStringLiteral("Studio, ")) && n.endsWith(QStringLiteral(". Open its Access."));
  });
}

// The Team place shows `name`'s card: its Studio row, and above it, in the same column, the name,
// which the member list beside the card shows too.
bool showsCardOf(const AccessibleTree& tree, const QString& name) {
  const auto row = cardsStudioRow(tree);
  const auto rowBox = row ? tree.extents(*row) : std::nullopt;
  if (!rowBox) return false;
  for (const AccessibleTree::Node& n : tree.shown(kProgramName)) {
    if (n.name != name) continue;
    const auto box = tree.extents(n);
    if (box && box->x >= rowBox->x - 16 && box->x < rowBox->x + rowBox->width && box->y < rowBox->y) return true;
  }
  return false;
}

// The invite sheet's width as drawn; none while no sheet says where it is.
std::optional<int> sheetWidth(const AccessibleTree& tree) {
  const auto sheet = tree.named(kProgramName, QStringLiteral("Invite to Acme, dialog"));
  const auto box = sheet ? tree.extents(*sheet) : std::nullopt;
  return box ? std::optional<int>(box->width) : std::nullopt;
}

std::string widthText(std::optional<int> width) { return width ? std::to_string(*width) : std::string("none"); }

// The tab scrolled with the pointer's wheel over it, as a person scrolls it, until the item named
// `name` shows below the fold; the group heading `over` is what the pointer rests on.
bool scrolledTo(PersonDesktop& desk, const AccessibleTree& tree, const QString& over, const QString& name) {
  return spinFor([&] {
    if (PersonDesktop::shows(tree, name)) return true;
    const auto heading = tree.named(kProgramName, over);
    if (heading) (void)desk.pointAt(tree, *heading);
    (void)desk.run({"/usr/bin/xdotool", "click", "5"});
    return spinFor([&] { return PersonDesktop::shows(tree, name); }, 2);
  });
}

void theAccessTab(PersonDesktop& desk, AccessibleTree& tree, ProgramTray& tray) {
  const QString studio = QString::fromStdString(kStudio.name);
  desk.need(tray.show(), "the tray window shows");
  desk.needShown(tree, tray.press([](const QString& n) { return n == "Drives" || n.startsWith("Drives,"); }),
                 "the tray's Drives tab is pressed");
  const auto row = tray.waitFor([&](const QString& n) { return n.startsWith(studio + ", "); });
  desk.needShown(tree, row && desk.pointAt(tree, *row), "the pointer moves over Studio's row");
  desk.needShown(tree, tray.pressNamed(studio + " settings"), "the row's Studio settings is pressed");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::pressFirst(tree, QStringLiteral("Access")); }),
                 "the drive's place opens and its Access tab is pressed");
  desk.needShown(tree, scrolledTo(desk, tree, QStringLiteral("Added on this drive"), QStringLiteral("More for Bea Kowalski")),
                 "the Access tab lists Bea, added on this drive, with her More menu");
  desk.pictureWhenStill(tree, QStringLiteral("More for Bea Kowalski"), "access-1-tab");

  // Show … on Team, from the row's menu.
  desk.needShown(tree, spinFor([&] { return PersonDesktop::pressFirst(tree, QStringLiteral("More for Bea Kowalski")); }),
                 "Bea's More for Bea Kowalski is pressed");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::shows(tree, QStringLiteral("Show Bea on Team")); }),
                 "her menu offers Show Bea on Team");
  desk.pictureWhenStill(tree, QStringLiteral("Show Bea on Team"), "access-2-menu");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::pressFirst(tree, QStringLiteral("Show Bea on Team")); }),
                 "Show Bea on Team is pressed");
  desk.needShown(tree, spinFor([&] { return showsCardOf(tree, QStringLiteral("Bea Kowalski")); }),
                 "the Team place shows Bea Kowalski's card, with her Studio row");
  desk.pictureWhenStill(tree, QStringLiteral("Bea Kowalski"), "access-3-bea-on-team");

  // Back through the card's drive row, then the chevron of a row that has no menu.
  desk.needShown(tree, spinFor([&] {
                   const auto back = cardsStudioRow(tree);
                   return back && PersonDesktop::pressFirst(tree, back->name);
                 }),
                 "the card's Studio row is pressed");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::shows(tree, QStringLiteral("Added on this drive")); }),
                 "it opens Studio's Access tab again");
  desk.needShown(tree, scrolledTo(desk, tree, QStringLiteral("Always, because they run the team"), QStringLiteral("Show Olu on Team")),
                 "the tab lists Olu among those who run the team");
  desk.check(!PersonDesktop::shows(tree, QStringLiteral("More for Olu")),
             "Olu, who runs the team, has no More menu on the tab");
  desk.pictureWhenStill(tree, QStringLiteral("Show Olu on Team"), "access-4-tab-again");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::pressFirst(tree, QStringLiteral("Show Olu on Team")); }),
                 "Olu's row's chevron, Show Olu on Team, is pressed");
  desk.needShown(tree, spinFor([&] { return showsCardOf(tree, QStringLiteral("Olu")); }),
                 "the Team place shows Olu's card, with his Studio row");
  desk.pictureWhenStill(tree, QStringLiteral("Olu"), "access-5-olu-on-team");
}

void theInvite(PersonDesktop& desk, AccessibleTree& tree) {
  // From the window's sidebar, so the sheet is asked for whether or not the cards above came.
  // The sidebar's Team, pressed only while the team place is not showing: the cards above leave
  // the window on it when they came, and there the press took the window back to Studio's place.
  const auto onTeam = [&] { return PersonDesktop::shows(tree, QStringLiteral("Acme section")); };
  desk.needShown(tree, spinFor([&] {
                   if (onTeam()) return true;
                   (void)PersonDesktop::pressFirst(tree, QStringLiteral("Team"));
                   return spinFor(onTeam, 5);
                 }),
                 "the window shows the Team place, its sidebar the Acme section");
  // The key reads out what it does for whom.
  desk.needShown(tree, spinFor([&] {
                   return PersonDesktop::pressFirst(tree, [](const QString& n) {
                     return n == QStringLiteral("Invite") || n.startsWith(QStringLiteral("Invite someone to Acme."));
                   });
                 }),
                 "the Team place's Invite is pressed");
  std::optional<int> width;
  // The sheet grows in as it opens; it is drawn once it stands at its width.
  const bool drawn = spinFor([&] { return (width = sheetWidth(tree)) == kSheetWidth; });
  desk.pictureWhenStill(tree, QStringLiteral("Invite to Acme, dialog"), "invite-1-open");
  desk.needShown(tree, drawn, "the invite sheet Invite to Acme is drawn " + std::to_string(kSheetWidth) +
                                  " wide (" + widthText(width) + ")");
  desk.needShown(tree, desk.clickNamed(tree, QStringLiteral("Email address")), "the Email address field is clicked");
  desk.need(desk.typeOver(kInvited), "the address " + kInvited + " is typed");
  desk.pictureWhenStill(tree, QStringLiteral("Send invite"), "invite-2-typed");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::pressFirst(tree, QStringLiteral("Send invite")); }),
                 "Send invite is pressed");
  const QString sent = QString::fromStdString("Invited " + kInvited +
                                              ". They sign in with that address, then you approve their device here.");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::shows(tree, sent); }), "the sheet says " + said(sent));
  desk.pictureWhenStill(tree, sent, "invite-3-sent");
  width = sheetWidth(tree);
  desk.check(width == kSheetWidth,
             "after Send the sheet is still drawn " + std::to_string(kSheetWidth) + " wide (" + widthText(width) + ")");
  bool asked = false;
  for (const standin::Logged& r : desk.gateway().requests("orgs/{id}/invites"))
    asked = asked || (r.method == "POST" && r.body.find(kInvited) != std::string::npos);
  desk.check(asked, "the gateway was asked to invite " + kInvited);
}

void theAccessAndTheTeam(PersonDesktop& desk) {
  AccessibleTree tree(desk.session());
  desk.need(tree.connected(), "the accessibility bus answers " + tree.why().toStdString());
  ProgramTray tray = desk.tray(tree);
  desk.gateway().add_member(kOrg, "id_ana", "owner");
  desk.gateway().add_person({"id_bea", "bea@example.test", std::string("Bea Kowalski"), {}, {}, {}, {}});
  desk.gateway().add_member(kOrg, "id_bea", "member");
  desk.gateway().add_drive(kOrg, kStudio.id, kStudio.name);
  // Added on the drive, so the tab lists her on a row of her own rather than in the team's line.
  desk.gateway().grant(kStudio.id, "id_bea", "edit");
  desk.signIn(tray);
  // Each part goes as far as it can: a part that stopped leaves the next to try.
  for (const auto& part : {std::function<void()>([&] { theAccessTab(desk, tree, tray); }),
                           std::function<void()>([&] { theInvite(desk, tree); })}) {
    try {
      part();
    } catch (const spine::testing::Stopped&) {
    }
  }
  if (g_steps.failed()) desk.first().noteLogs("");
}

}  // namespace

int main(int argc, char** argv) {
  spine::testing::ScenarioProgram program{"pelk-access-scenario", "access", {kStudio}, {}, [] {
    spine::testing::onPersonDesktop(g_steps, g_places, theAccessAndTheTeam);
  }};
  return spine::testing::runScenarioProgram(argc, argv, program, g_places, g_report, g_steps);
}
