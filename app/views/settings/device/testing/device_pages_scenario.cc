// pelk-device-pages-scenario: the device's settings pages used as a person would, through the
// application's own program, in namespaces of its own, on a person's desktop
// (app/spine/testing/person_desktop.h):
//   pelk-device-pages-scenario --namespace pages WORK   (as root, in a fresh network and mount namespace)
// lays a home with the drive Studio under WORK and runs itself on that desktop:
//   pelk-device-pages-scenario --scenario pages WORK
// Signed in through the tray, the account menu's Settings… opens the General page; its appearance
// Dark is stored in the defaults; Storage shows the automatic cache limit, and a step of its
// slider one stop down reaches the daemon's config and restarts its agent; a drive row's Change
// opens that drive's settings on its On this device tab; the tray's Account
// shows the account page, whose Sign out signs this device out, after which the tray offers Sign
// in. Every check is one line of WORK/report; the exit status is 0 when every check passed.
#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/models/cache_limit.h"
#include "app/spine/testing/person_desktop.h"
#include "platform/desktop/app_places.h"
#include "platform/desktop/mounted_shares.h"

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

std::string defaultsText() { return spine::testing::defaultsText(g_places); }

// The budget line of the daemon's config ("PELKOS_BUDGET_MB=…"), empty when it has none.
std::string budgetLine() {
  std::ifstream in(desktop::AppPlaces::forHome(g_places.home(), g_places.runtime()).shared().config());
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(app::models::kBudgetLine)) return line;
  return {};
}

// The installed daemon's process, found by its program; -1 when none runs.
pid_t daemonPid() {
  const std::string program = g_places.home() + "/.local/opt/pelkDrive/bin/pelkos-daemon";
  for (const std::string& entry : desktop::folderNames("/proc")) {
    if (entry.empty() || entry.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ignored;
    if (std::filesystem::read_symlink("/proc/" + entry + "/exe", ignored) == program) return std::stoi(entry);
  }
  return -1;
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
  // One stop lower, as an assistive tool steps the slider: a lower limit needs no room, and with
  // nothing waiting to upload it is applied without a question. The daemon's config takes the new
  // budget and its agent starts again to use it.
  const std::optional<AccessibleTree::Node> slider = tree.named(kProgramName, QStringLiteral("Automatic cache limit"));
  needShown(desk, tree, slider.has_value(), "the limit slider is shown");
  const std::string before = budgetLine();
  const QString shownBefore = tree.description(*slider);
  const pid_t daemon = daemonPid();
  desk.check(daemon > 0, "the daemon runs before the limit changes");
  needShown(desk, tree, tree.act(*slider, QStringLiteral("Decrease")), "the limit slider steps down a stop");
  const bool budgeted = spinFor([&] { return !budgetLine().empty() && budgetLine() != before; });
  desk.check(budgeted, "the daemon's config holds the new budget: " + budgetLine() + " (was " + before + ")");
  const bool restarted = spinFor([&] {
    const pid_t now = daemonPid();
    return now > 0 && now != daemon;
  });
  desk.check(restarted, "the daemon's agent started again with it");
  const bool followed = spinFor([&] {
    const auto now = tree.named(kProgramName, QStringLiteral("Automatic cache limit"));
    return now && tree.description(*now) != shownBefore;
  });
  const auto after = tree.named(kProgramName, QStringLiteral("Automatic cache limit"));
  desk.check(followed, "the slider reads the new limit: " + (after ? tree.description(*after) : QString()).toStdString() +
                           " (was " + shownBefore.toStdString() + ")");

  // A drive row's Change opens that drive's settings on its On this device tab, with its storage card.
  needShown(desk, tree, spinFor([&] { return pressFirst(tree, QStringLiteral("Change")); }),
            "Studio's row on the Storage page has its Change pressed");
  needShown(desk, tree, spinFor([&] { return shows(tree, QStringLiteral("Give this drive its own limit")); }),
            "Change opens Studio's settings on the On this device tab, with the drive's storage card");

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
