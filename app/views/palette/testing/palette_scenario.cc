// pelk-palette-scenario: the search palette used as a person would, through the application's own
// program, in namespaces of its own, on a person's desktop (app/spine/testing/person_desktop.h):
//   pelk-palette-scenario --namespace palette WORK   (as root, in a fresh network and mount namespace)
// lays a home with two drives, Atelier and Studio, under WORK and runs itself on that desktop:
//   pelk-palette-scenario --scenario palette WORK
// Another computer puts Storyboard.txt on Studio through the SMB server, and the program signs in
// from its tray. With nothing mounted, the palette's shortcut (Ctrl+Shift+Space, pressed through
// the X server) shows the palette; typing searches both drives through their daemons and
// Storyboard.txt comes up under Studio; Return on it mounts Studio without a question and the
// desktop's file manager (the stand-in on the session bus) is asked to show it, the palette hides
// and recent-places.json leads with it. Then the tray's Search and the window's Search each show
// the palette with Storyboard.txt as its first recent, and Escape hides it. Every check is one
// line of WORK/report; the exit status is 0 when every check passed. The drive is unmounted at the
// end.
#include <sys/stat.h>

#include <QCoreApplication>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/mounting/mount_rules.h"
#include "app/spine/testing/person_desktop.h"
#include "app/models/recent_place.h"
#include "platform/desktop/app_places.h"
#include "platform/desktop/mounted_shares.h"
#include "platform/desktop/mounter.h"
#include "platform/files.h"
#include "testing/child_program.h"

namespace {

using namespace pelk;
using spine::testing::AccessibleTree;
using spine::testing::kProgramName;
using spine::testing::PersonDesktop;
using spine::testing::ProgramTray;
using spine::testing::spinFor;

const spine::testing::LaidDrive kAtelier{"01hzx3q9k7abcdefghjkmnpqrs", "Atelier", "atelier", 'a'};
const spine::testing::LaidDrive kStudio{"01hzx3q9m8bcdefghjkmnpqrst", "Studio", "studio", 's'};
const QString kHit = QStringLiteral("Storyboard.txt");
// What the palette says while no place was opened yet: it is up.
const QString kInvite = QStringLiteral("Type a name to search every drive on this device. Folders you open land here.");

spine::testing::DesktopPlaces g_places;
std::ofstream g_report;
mounting::testing::ScenarioReport g_steps(g_report);

// The program mounts in the mount root of its own runtime folder.
std::string mountPoint(const spine::testing::LaidDrive& drive) { return g_places.runtime() + "/pelk/" + drive.id; }

bool mounted(const spine::testing::LaidDrive& drive) {
  std::vector<std::string> shared;
  for (const auto& s : desktop::mountedShares()) shared.push_back(s.path);
  const auto target = desktop::shareBehindLinks(mountPoint(drive), shared);
  return target && target->starts_with(g_places.runtime() + "/gvfs/smb-share:");
}

// The keys pressed through the X server, as xdotool names them.
bool keys(PersonDesktop& desk, const std::vector<std::string>& names) {
  std::vector<std::string> argv{"/usr/bin/xdotool", "key", "--delay", "100"};
  argv.insert(argv.end(), names.begin(), names.end());
  return desk.run(argv) == 0;
}

bool typed(PersonDesktop& desk, const std::string& text) {
  return desk.run({"/usr/bin/xdotool", "type", "--delay", "60", text}) == 0;
}

void picture(PersonDesktop& desk, const std::string& name) { desk.picture(g_places.work + "/pictures", name); }

// The palette's recents, read from the shown items: the names after the heading "Recent files",
// in the order they show.
std::vector<QString> recentFiles(const AccessibleTree& tree) {
  std::vector<QString> out;
  bool under = false;
  for (const AccessibleTree::Node& node : tree.shown(kProgramName)) {
    if (node.name == "Recent files") under = true;
    else if (under && node.name.endsWith(".txt")) out.push_back(node.name);
  }
  return out;
}

// The palette, shown by `how`, leads its recents with the hit; Escape hides it again.
void showsTheHitFirst(PersonDesktop& desk, const AccessibleTree& tree, const std::string& how) {
  desk.needShown(tree, spinFor([&] {
                   const auto recents = recentFiles(tree);
              return !recents.empty() && recents.front() == kHit;
            }),
            how + " shows the palette, Storyboard.txt its first recent");
  desk.needShown(tree, keys(desk, {"Escape"}) && spinFor([&] { return !PersonDesktop::shows(tree, QStringLiteral("Recent files")); }),
                 "Escape hides the palette");
}

void thePalette(PersonDesktop& desk) {
  AccessibleTree tree(desk.session());
  desk.need(tree.connected(), "the accessibility bus answers " + tree.why().toStdString());
  ProgramTray tray = desk.tray(tree);
  // Put before the sign-in: the drive's first credential finds its index holding it.
  desk.need(desk.putOnDrive(kStudio.id, kHit.toStdString(), "the storyboard\n", "another computer puts Storyboard.txt on Studio"),
            "Storyboard.txt is on Studio");
  desk.signIn(tray);
  desk.check(!mounted(kAtelier) && !mounted(kStudio), "nothing is mounted");

  // The shortcut, held from the launch on, shows the palette wherever the keyboard is. A press
  // before the launch's registration reaches nobody, so the person presses it again.
  desk.needShown(tree, spinFor([&] {
                   return keys(desk, {"ctrl+shift+space"}) && spinFor([&] { return PersonDesktop::shows(tree, kInvite); }, 10);
            }),
            "Ctrl+Shift+Space shows the palette, inviting a name");
  picture(desk, "palette-invite");
  // Typing searches both drives through their daemons; the daemon may still be taking the file
  // into its index, so the person types the last letter again until it shows.
  desk.needShown(tree, typed(desk, "Storyboar") && spinFor([&] {
                   return (keys(desk, {"BackSpace"}) && typed(desk, "r") && spinFor([&] { return PersonDesktop::shows(tree, kHit); }, 10));
            }),
            "typing Storyboar shows the hit Storyboard.txt from Studio's daemon");
  desk.needShown(tree, PersonDesktop::shows(tree, QStringLiteral("Studio")), "the hit is under the section Studio");
  picture(desk, "palette-hit");

  // Return opens the first row: Studio mounts without a question and the file manager is asked
  // to show the file in its folder.
  const size_t before = desk.fileManagerCalls().size();
  desk.needShown(tree, keys(desk, {"Return"}), "Return is pressed on the hit");
  desk.need(spinFor([&] { return mounted(kStudio); }), "Studio is mounted at " + mountPoint(kStudio));
  std::string shown;
  const bool asked = spinFor([&] {
    const auto calls = desk.fileManagerCalls();
    for (size_t i = before; i < calls.size(); ++i)
      if (calls[i].starts_with("ShowItems file://") && calls[i].ends_with("/" + kHit.toStdString())) shown = calls[i];
    return !shown.empty();
  });
  desk.check(asked, "the file manager is asked to show Storyboard.txt in its folder (" + shown + ")");
  for (const std::string& c : desk.fileManagerCalls()) g_report << "   file manager: " << c << "\n";
  desk.check(spinFor([&] { return !PersonDesktop::shows(tree, kHit); }), "the palette hides");
  const auto recents = app::views::RecentPlace::load(desktop::AppPlaces::fromEnvironment().recentPlaces());
  desk.check(!recents.empty() && recents.front().path.ends_with("/" + kHit.toStdString()) && !recents.front().isFolder,
             "recent-places.json leads with Storyboard.txt" +
                 (recents.empty() ? std::string(" (it is empty)") : " (" + recents.front().path + ")"));
  desk.check(!mounted(kAtelier), "Atelier stays unmounted");

  // The tray's Search, then the window's.
  desk.need(tray.press([](const QString& n) { return n == "Search"; }), "the tray's Search is pressed");
  showsTheHitFirst(desk, tree, "the tray's Search");
  // A click on the icon just after the tray let go of the keyboard reads as the click that closed
  // it, so the person clicks again when it did not open.
  desk.needShown(tree, spinFor([&] {
                   if (tray.open()) return true;
              tray.watcher.activate(tray.item, 1200, 10);
              return spinFor([&] { return tray.open(); }, 5);
            }),
            "a click on the icon shows the tray again");
  desk.needShown(tree, tray.pressNamed(QStringLiteral("Open PELK DRIVE")), "the tray's Open PELK DRIVE is pressed");
  // The sign-in left the window on the Account place, whose bar has no Search: a drive's page has.
  desk.needShown(tree, spinFor([&] {
                   const auto studio = tree.find(kProgramName, [](const QString& n) { return n.startsWith("Studio, "); });
              return studio && tree.press(*studio);
            }),
            "the window shows, and the rail's drive Studio is pressed");
  // With the tray gone, the one Search shown is the window's.
  desk.needShown(tree, spinFor([&] {
                   if (tray.open()) return false;
              for (const auto& node : tree.shown(kProgramName))
                if (node.name == "Search" && node.enabled && tree.press(node)) return true;
              return false;
            }),
            "the window's Search is pressed");
  showsTheHitFirst(desk, tree, "the window's Search");
}

}  // namespace

int main(int argc, char** argv) {
  const auto flow = [] {
    // The drives this flow mounted are let go on the desktop it ran on.
    spine::testing::onPersonDesktop(g_steps, g_places, thePalette, [](spine::testing::PersonDesktop& desk) {
      for (const auto& drive : {kAtelier, kStudio})
        if (mounted(drive))
          desk.check(desktop::Mounter::forThisMachine().unmount(mountPoint(drive)).status == 0, drive.name + " unmounts");
    });
  };
  spine::testing::ScenarioProgram program{"pelk-palette-scenario", "palette", {kAtelier, kStudio}, {}, flow};
  return spine::testing::runScenarioProgram(argc, argv, program, g_places, g_report, g_steps);
}
