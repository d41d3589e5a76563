// pelk-device-pages-scenario: the device's settings pages used as a person would, through the
// application's own program, in namespaces of its own, on a person's desktop
// (app/spine/testing/person_desktop.h):
//   pelk-device-pages-scenario --namespace pages WORK   (as root, in a fresh network and mount namespace)
// lays a home with the drive Studio under WORK and runs itself on that desktop:
//   pelk-device-pages-scenario --scenario pages WORK
// Signed in through the tray, the account menu's Settings… opens the General page; its appearance
// Dark is stored in the defaults; Storage shows the automatic cache limit; the tray's Account
// shows the account page, whose Sign out signs this device out, after which the tray offers Sign
// in. Every check is one line of WORK/report; the exit status is 0 when every check passed.
#include <QCoreApplication>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/spine/testing/person_desktop.h"

namespace {

using namespace pelk;
using spine::testing::AccessibleTree;
using spine::testing::kProgramName;
using spine::testing::PersonDesktop;
using spine::testing::spinFor;

const spine::testing::LaidDrive kStudio{"01hzx3q9m8bcdefghjkmnpqrsv", "Studio", "studio", 's'};

spine::testing::DesktopPlaces g_places;
std::ofstream g_report;
mounting::testing::ScenarioReport g_steps(g_report);

bool shows(const AccessibleTree& tree, const QString& name) { return tree.named(kProgramName, name).has_value(); }

// A step the rest stands on, with what the program showed when it failed.
void needShown(PersonDesktop& desk, const AccessibleTree& tree, bool ok, const std::string& what) {
  if (desk.check(ok, what)) return;
  std::string names;
  for (const AccessibleTree::Node& n : tree.shown(kProgramName))
    if (!n.name.isEmpty()) names += (names.empty() ? "" : " | ") + n.name.toStdString();
  g_report << "   the program showed: " << names << "\n";
  throw spine::testing::Stopped{};
}

bool pressFirst(const AccessibleTree& tree, const QString& name) {
  for (const AccessibleTree::Node& n : tree.shown(kProgramName))
    if (n.enabled && n.name == name && tree.press(n)) return true;
  return false;
}

// The defaults file's text, as the program last wrote it.
std::string defaultsText() {
  std::ifstream in(g_places.home() + "/.config/pelkDrive/defaults.json");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void fromTheAccountMenu(PersonDesktop& desk, spine::testing::ProgramTray& tray, const QString& command) {
  desk.need(tray.show(), "the tray window shows");
  needShown(desk, tray.tree, tray.press([](const QString& n) { return n.startsWith(QStringLiteral("Account: ")); }),
            "the tray's photo opens the account menu");
  needShown(desk, tray.tree, tray.pressNamed(command), "the account menu's " + command.toStdString() + " is pressed");
}

void thePages(PersonDesktop& desk) {
  AccessibleTree tree(desk.session());
  desk.need(tree.connected(), "the accessibility bus answers " + tree.why().toStdString());
  spine::testing::ProgramTray tray = desk.tray(tree);
  desk.signIn(tray);

  fromTheAccountMenu(desk, tray, QStringLiteral("Settings\u2026"));
  needShown(desk, tree, spinFor([&] { return shows(tree, QStringLiteral("Open PELK DRIVE when I log in")); }),
            "Settings… opens the General page with its Startup row");
  needShown(desk, tree, spinFor([&] { return pressFirst(tree, QStringLiteral("Dark")); }),
            "the appearance's Dark is pressed");
  desk.check(spinFor([] { return defaultsText().find("\"appearance\": \"dark\"") != std::string::npos ||
                                 defaultsText().find("\"appearance\":\"dark\"") != std::string::npos; }),
             "the appearance dark is stored in the defaults");

  needShown(desk, tree, spinFor([&] { return pressFirst(tree, QStringLiteral("Storage")); }),
            "the sidebar's Storage is pressed");
  needShown(desk, tree, spinFor([&] { return shows(tree, QStringLiteral("Automatic cache limit")); }),
            "the Storage page shows the automatic cache limit");

  fromTheAccountMenu(desk, tray, QStringLiteral("Account"));
  needShown(desk, tree, spinFor([&] { return shows(tree, QStringLiteral("Open on the web")); }),
            "the window's Account place shows the account page with its web row");
  needShown(desk, tree, spinFor([&] { return pressFirst(tree, QStringLiteral("Sign out")); }),
            "the account page's Sign out is pressed");
  desk.need(tray.show(), "the tray window shows again");
  needShown(desk, tray.tree, tray.waitForNamed(QStringLiteral("Sign in")).has_value(),
            "signed out, the tray offers Sign in");
}

}  // namespace

int main(int argc, char** argv) {
  spine::testing::ScenarioProgram program{"pelk-device-pages-scenario", "pages",
                                          {kStudio}, {}, [] { spine::testing::onPersonDesktop(g_steps, g_places, thePages); }};
  return spine::testing::runScenarioProgram(argc, argv, program, g_places, g_report, g_steps);
}
