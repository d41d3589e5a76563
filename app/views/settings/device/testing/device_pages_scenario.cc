// pelk-device-pages-scenario: the device's settings pages used as a person would, through the
// application's own program, in namespaces of its own, on a person's desktop
// (app/spine/testing/person_desktop.h):
//   pelk-device-pages-scenario --namespace pages WORK   (as root, in a fresh network and mount namespace)
// lays a home on a disk of its own with the drive Studio under WORK and runs itself on that desktop:
//   pelk-device-pages-scenario --scenario pages WORK
// Signed in through the tray, the account menu's Settings… opens the General page; its appearance
// Dark is stored in the defaults and turns the window and the tray dark, each read from the screen
// before and after; Storage shows the automatic cache limit, and with a save on
// Studio waiting to upload, a step of its slider one stop down asks on the safeguard card, and once
// confirmed reaches the daemon's config and restarts its agent; a drive row's Change
// opens that drive's settings on its On this device tab; the tray's Account
// shows the account page, whose Sign out signs this device out, after which the tray offers Sign
// in. Every check is one line of WORK/report; the exit status is 0 when every check passed.
#include <QCoreApplication>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/design/tokens/tokens.h"
#include "app/models/cache_limit.h"
#include "app/spine/testing/person_desktop.h"
#include "platform/desktop/app_places.h"
#include "platform/desktop/mounted_shares.h"
#include "platform/files.h"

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

// The window of the program that shows an item `matches` names, and where it is on the screen.
std::optional<AccessibleTree::Box> windowShowing(const AccessibleTree& tree,
                                                 const std::function<bool(const QString&)>& matches) {
  std::optional<AccessibleTree::Box> box;
  spinFor([&] {
    for (const AccessibleTree::Node& window : tree.windows(kProgramName))
      for (const AccessibleTree::Node& n : tree.shownUnder(window))
        if (matches(n.name)) {
          box = tree.extents(window);
          return box.has_value();
        }
    return false;
  });
  return box;
}

double distance(uint32_t rgb, const design::Rgba& c) {
  const double r = ((rgb >> 16) & 0xff) / 255.0 - c.r, g = ((rgb >> 8) & 0xff) / 255.0 - c.g,
               b = (rgb & 0xff) / 255.0 - c.b;
  return std::sqrt(r * r + g * g + b * b);
}

// Which member of the background token the colour most of the window shows is nearer: "dark" or
// "light", with the colour read ("dark (#0a0a0a)"); "unread" when no picture could be taken.
std::string appearanceDrawn(PersonDesktop& desk, const std::optional<AccessibleTree::Box>& window) {
  const design::ColourToken* bg = design::findColour("bg");
  const std::optional<uint32_t> colour = window && bg ? desk.commonColour(*window) : std::nullopt;
  if (!colour) return "unread";
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%06x", *colour);
  return std::string(distance(*colour, bg->dark) < distance(*colour, bg->light) ? "dark" : "light") + " (" + hex + ")";
}

std::string trayAppearance(PersonDesktop& desk, spine::testing::ProgramTray& tray) {
  return appearanceDrawn(desk, windowShowing(tray.tree, [](const QString& n) { return n.startsWith(QStringLiteral("Account: ")); }));
}

void fromTheAccountMenu(PersonDesktop& desk, spine::testing::ProgramTray& tray, const QString& command) {
  desk.need(tray.show(), "the tray window shows");
  desk.needShown(tray.tree, tray.press([](const QString& n) { return n.startsWith(QStringLiteral("Account: ")); }),
                 "the tray's photo opens the account menu");
  desk.needShown(tray.tree, tray.pressNamed(command), "the account menu's " + command.toStdString() + " is pressed");
}

void thePages(PersonDesktop& desk) {
  AccessibleTree tree(desk.session());
  desk.need(tree.connected(), "the accessibility bus answers " + tree.why().toStdString());
  spine::testing::ProgramTray tray = desk.tray(tree);
  desk.signIn(tray);

  // The appearance is read off the screen: the colour most of each window shows, against the two
  // members of the background token. The desktop reports no appearance, so both start light.
  desk.need(tray.show(), "the tray window shows");
  const std::string trayBefore = trayAppearance(desk, tray);
  desk.check(trayBefore.starts_with("light"), "the tray draws light before: " + trayBefore);
  fromTheAccountMenu(desk, tray, QStringLiteral("Settings\u2026"));
  const QString startupRow = QStringLiteral("Open PELK DRIVE when I log in");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::shows(tree, startupRow); }),
                 "Settings… opens the General page with its Startup row");
  const auto window = [&] { return windowShowing(tree, [&](const QString& n) { return n == startupRow; }); };
  const std::string windowBefore = appearanceDrawn(desk, window());
  desk.check(windowBefore.starts_with("light"), "the window draws light before: " + windowBefore);
  desk.needShown(tree, spinFor([&] { return PersonDesktop::pressFirst(tree, QStringLiteral("Dark")); }),
                 "the appearance's Dark is pressed");
  desk.check(spinFor([] { return defaultsText().find("\"appearance\": \"dark\"") != std::string::npos ||
                                 defaultsText().find("\"appearance\":\"dark\"") != std::string::npos; }),
             "the appearance dark is stored in the defaults");
  std::string windowAfter;
  spinFor([&] { return (windowAfter = appearanceDrawn(desk, window())).starts_with("dark"); });
  desk.check(windowAfter.starts_with("dark"), "the window draws dark after: " + windowAfter);
  desk.need(tray.show(), "the tray window shows again");
  std::string trayAfter;
  spinFor([&] { return (trayAfter = trayAppearance(desk, tray)).starts_with("dark"); });
  desk.check(trayAfter.starts_with("dark"), "the tray draws dark after: " + trayAfter);

  desk.needShown(tree, spinFor([&] { return PersonDesktop::pressFirst(tree, QStringLiteral("Storage")); }),
                 "the sidebar's Storage is pressed");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::shows(tree, QStringLiteral("Automatic cache limit")); }),
                 "the Storage page shows the automatic cache limit");
  // Bytes waiting to upload make the agent's restart a question: the store holds every upload, and a
  // file saved on Studio, mounted from the tray, waits in Transfers while the limit moves.
  {
    std::lock_guard hold(desk.store().mu);
    desk.store().hold_puts = true;
  }
  desk.need(tray.show(), "the tray window shows for Studio");
  desk.needShown(tray.tree, tray.press([](const QString& n) { return n == "Drives" || n.startsWith("Drives,"); }),
                 "the tray's Drives tab is pressed");
  desk.mountFromTray(tray, QString::fromStdString(kStudio.name), kStudio.id);
  const std::string reel = spine::testing::driveMountPoint(g_places, kStudio.id) + "/reel.bin";
  // The daemon serves nothing until its first index walk is done, so an early write is written again.
  desk.need(spinFor([&] { return platform::replace_file(reel, std::string(1 << 20, 'r'), 0644).ok(); }),
            "a file of 1 MiB is saved on Studio");
  desk.needShown(tree,
                 spinFor([&] { return tree.find(kProgramName, [](const QString& n) { return n.startsWith("Uploading"); }).has_value(); }),
                 "the window's Transfers says the file is uploading");

  // One stop lower, as an assistive tool steps the slider: a lower limit needs no room. The daemon's
  // config takes the new budget and its agent starts again to use it, once the person confirms on
  // the safeguard card, which says what waits to upload.
  // The slider takes a step only once the page has measured the disk and its stops: before, it is
  // drawn disabled and its Decrease does nothing, which on a loaded machine outlasts the upload line.
  std::optional<AccessibleTree::Node> slider;
  desk.needShown(tree, spinFor([&] {
                   slider = tree.named(kProgramName, QStringLiteral("Automatic cache limit"));
                   return slider && slider->enabled;
                 }),
                 "the limit slider is shown, ready to move");
  const std::string before = budgetLine();
  const QString shownBefore = tree.description(*slider);
  const pid_t daemon = daemonPid();
  desk.check(daemon > 0, "the daemon runs before the limit changes");
  desk.needShown(tree, tree.act(*slider, QStringLiteral("Decrease")), "the limit slider steps down a stop");
  const auto confirm = [](const QString& n) { return n.startsWith(QStringLiteral("Set the limit to ")); };
  desk.needShown(tree, spinFor([&] { return tree.find(kProgramName, confirm).has_value(); }),
                 "the safeguard card asks to set the limit");
  // The card's body is its dialog's description, as a screen reader reads it.
  QString cost;
  for (const AccessibleTree::Node& n : tree.shown(kProgramName))
    if (confirm(n.name) && cost.isEmpty()) cost = tree.description(n);
  desk.check(cost.contains(QStringLiteral(" saved on this device hasn't uploaded yet")),
             "the card says what saved on this device hasn't uploaded yet: " + cost.toStdString());
  desk.picture(g_places.work + "/pictures", "device-pages-limit-card");
  desk.check(daemonPid() == daemon, "nothing restarts before the card is answered");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::pressFirst(tree, confirm); }), "the card's Set the limit is pressed");
  const bool budgeted = spinFor([&] { return !budgetLine().empty() && budgetLine() != before; });
  desk.check(budgeted, "the daemon's config holds the new budget: " + budgetLine() + " (was " + before + ")");
  const bool restarted = spinFor([&] {
    const pid_t now = daemonPid();
    return now > 0 && now != daemon;
  });
  desk.check(restarted, "the daemon's agent started again with it");
  {
    std::lock_guard hold(desk.store().mu);
    desk.store().hold_puts = false;
  }
  // What waited stayed on this device through the restart and uploads once the agent is back.
  desk.check(spinFor([&] {
               return !tree.find(kProgramName, [](const QString& n) { return n.startsWith("Uploading"); }).has_value();
             }),
             "the waiting save uploads once the agent is back");
  const bool followed = spinFor([&] {
    const auto now = tree.named(kProgramName, QStringLiteral("Automatic cache limit"));
    return now && tree.description(*now) != shownBefore;
  });
  const auto after = tree.named(kProgramName, QStringLiteral("Automatic cache limit"));
  desk.check(followed, "the slider reads the new limit: " + (after ? tree.description(*after) : QString()).toStdString() +
                           " (was " + shownBefore.toStdString() + ")");

  // A drive row's Change opens that drive's settings on its On this device tab, with its storage card.
  desk.needShown(tree, spinFor([&] { return PersonDesktop::pressFirst(tree, QStringLiteral("Change")); }),
                 "Studio's row on the Storage page has its Change pressed");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::shows(tree, QStringLiteral("Give this drive its own limit")); }),
                 "Change opens Studio's settings on the On this device tab, with the drive's storage card");

  fromTheAccountMenu(desk, tray, QStringLiteral("Account"));
  desk.needShown(tree, spinFor([&] { return PersonDesktop::shows(tree, QStringLiteral("Open on the web")); }),
                 "the window's Account place shows the account page with its web row");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::pressFirst(tree, QStringLiteral("Sign out")); }),
                 "the account page's Sign out is pressed");
  // The page asks first when its last reading still counted the save as uploading, which on a
  // loaded machine it can after the tray's row has gone: the person then confirms the question.
  const QString question = QStringLiteral("Sign out of this device?");
  bool confirmed = false;
  const bool left = spinFor([&] {
    if (PersonDesktop::shows(tree, question)) {
      confirmed = PersonDesktop::pressAfter(tree, question, QStringLiteral("Sign out")) || confirmed;
      return false;
    }
    return !PersonDesktop::shows(tree, QStringLiteral("Sign out of this device"));
  });
  desk.needShown(tree, left,
                 confirmed ? "the window leaves the account page once its question is confirmed"
                           : "the window leaves the account page");
  desk.need(tray.show(), "the tray window shows again");
  desk.needShown(tray.tree, tray.waitForNamed(QStringLiteral("Sign in")).has_value(),
                 "signed out, the tray offers Sign in");
}

// The home on a disk of its own, mounted in this namespace: the automatic cache limit and its stops
// follow the free room of the disk that holds the drives, so on the machine's own disk the limit
// card asked nothing whenever that disk had little free (the slider already stood on its lowest
// stop). A sparse 64 GiB image takes on the machine's disk only what is written; mount's own loop
// device detaches by itself once the namespace, and with it the mount, is gone, which matters
// because the desktop then replaces this program.
bool homeOnADiskOfItsOwn(const std::string& work) {
  const std::string image = "'" + work + "/home.ext4'";
  const std::string home = "'" + work + "/home'";
  return std::system(("truncate -s 64G " + image + " && mkfs.ext4 -q -F -m 0 " + image + " && mkdir -p " + home +
                      " && mount -o loop " + image + " " + home)
                         .c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  spine::testing::ScenarioProgram program{"pelk-device-pages-scenario", "pages",
                                          {kStudio}, {}, [] { spine::testing::onPersonDesktop(g_steps, g_places, thePages); }};
  if (argc == 4 && std::string(argv[1]) == "--namespace" && !homeOnADiskOfItsOwn(argv[3])) {
    std::fprintf(stderr, "pelk-device-pages-scenario: the home's own disk could not be made\n");
    return 1;
  }
  return spine::testing::runScenarioProgram(argc, argv, program, g_places, g_report, g_steps);
}
