// pelk-places-scenario: the window's settings, account and drive places used as a person would,
// through the application's own program, in namespaces of its own, on a person's desktop
// (app/spine/testing/person_desktop.h):
//   pelk-places-scenario --namespace places WORK   (as root, in a fresh network and mount namespace)
// lays a home with the drive Studio under WORK and runs itself on that desktop:
//   pelk-places-scenario --scenario places WORK
// Signed in through the tray, the account menu's Settings… opens the settings place; Support, then
// Collect diagnostics, writes the archive into Downloads and asks the file manager stand-in to show
// it; the tray's Account shows the devices panel with this device; the Settings of Studio's row in
// the tray opens that drive's place, whose On this device tab shows the drive's storage card; the
// drive mounted, a colour picked on its General tab is shown on the share mounted again, and a
// name saved there renames the drive at the gateway and in the tray, and its Danger zone says what
// retiring it would do, the retire itself still to come. Every check is one line of
// WORK/report; the exit status is 0 when every check passed.
#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

// The devices panel's tile of this device, named "<name>, this device, <line>".
bool showsThisDevice(const AccessibleTree& tree) {
  return tree.find(kProgramName, [](const QString& n) { return n.contains(QStringLiteral(", this device, ")); })
      .has_value();
}

std::string defaultsText() { return spine::testing::defaultsText(g_places); }

// The archive the collector wrote into Downloads; empty until there is one.
std::string archiveInDownloads() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(g_places.home() + "/Downloads", ignored))
    if (entry.path().filename().string().rfind("pelkDrive-diagnostics", 0) == 0) return entry.path().string();
  return {};
}

// The tray's account menu, opened from its photo, and one of its commands pressed.
void fromTheAccountMenu(PersonDesktop& desk, spine::testing::ProgramTray& tray, const QString& command) {
  desk.need(tray.show(), "the tray window shows");
  desk.needShown(tray.tree, tray.press([](const QString& n) { return n.startsWith(QStringLiteral("Account: ")); }),
                 "the tray's photo opens the account menu");
  desk.needShown(tray.tree, tray.pressNamed(command), "the account menu's " + command.toStdString() + " is pressed");
}

void thePlaces(PersonDesktop& desk) {
  AccessibleTree tree(desk.session());
  desk.need(tree.connected(), "the accessibility bus answers " + tree.why().toStdString());
  spine::testing::ProgramTray tray = desk.tray(tree);
  // The collector sits in the copy's Resources, as the copy's install lays it.
  const std::string resources =
      std::filesystem::path(desk.first().installed()).parent_path().parent_path().string() + "/Resources";
  std::error_code copied;
  std::filesystem::copy_file(PELK_COLLECTOR_SCRIPT, resources + "/collect-diagnostics.sh",
                             std::filesystem::copy_options::overwrite_existing, copied);
  desk.need(!copied, "the diagnostics collector is in the copy's Resources " + copied.message());
  // Ana manages Acme's drives as its admin, so she may give Studio a colour and a new name; the
  // gateway knows Studio as Acme's drive, as it knows every drive a device serves.
  desk.gateway().add_member("org-acme", "id_ana", "admin");
  desk.gateway().add_drive("org-acme", kStudio.id, kStudio.name);
  desk.signIn(tray);

  fromTheAccountMenu(desk, tray, QStringLiteral("Settings\u2026"));
  desk.needShown(tree, spinFor([&] { return PersonDesktop::shows(tree, QStringLiteral("Settings section")); }),
                 "Settings… opens the window's settings place, its sidebar the Settings section");

  desk.needShown(tree, spinFor([&] { return PersonDesktop::pressFirst(tree, [](const QString& n) { return n == "Support"; }); }),
                 "the sidebar's Support is pressed");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::shows(tree, QStringLiteral("Show me around")); }),
                 "the Support section shows Show me around");
  desk.needShown(tree,
                 spinFor([&] { return PersonDesktop::pressFirst(tree, [](const QString& n) { return n == "Collect diagnostics"; }); }),
                 "Collect diagnostics is pressed");
  std::string archive;
  const bool landed = spinFor([&] { return !(archive = archiveInDownloads()).empty(); });
  desk.check(landed, "the diagnostics archive lands in Downloads (" + archive + ")");
  desk.check(spinFor([&] {
               for (const std::string& call : desk.fileManagerCalls())
                 if (!archive.empty() && call.find(archive) != std::string::npos) return true;
               return false;
             }),
             "the file manager is asked to show the archive");
  for (const std::string& c : desk.fileManagerCalls()) g_report << "   file manager: " << c << "\n";

  fromTheAccountMenu(desk, tray, QStringLiteral("Account"));
  desk.needShown(tree, spinFor([&] { return showsThisDevice(tree); }),
                 "the window's Account place shows the devices panel with this device");
  desk.picture(g_places.work + "/pictures", "places-account");

  // A drive row's Settings: the row's buttons show under the pointer, as they do for the person.
  const QString studio = QString::fromStdString(kStudio.name);
  desk.need(tray.show(), "the tray window shows again");
  desk.needShown(tree, tray.press([](const QString& n) { return n == "Drives" || n.startsWith("Drives,"); }),
                 "the Drives tab is pressed");
  const auto row = tray.waitFor([&](const QString& n) { return n.startsWith(studio + ", "); });
  desk.needShown(tree, row && desk.pointAt(tree, *row), "the pointer moves over Studio's row");
  desk.needShown(tree, tray.pressNamed(studio + " settings"), "the row's Studio settings is pressed");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::shows(tree, QStringLiteral("PELK DRIVE \u25B8 ") + studio); }),
                 "a drive row's Settings opens that drive's place, its General tab naming PELK DRIVE \u25B8 Studio");
  desk.picture(g_places.work + "/pictures", "places-drive");

  // Its On this device tab: the storage card.
  desk.needShown(tree, spinFor([&] { return PersonDesktop::pressFirst(tree, [](const QString& n) { return n == "On this device"; }); }),
                 "the drive's On this device is pressed");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::shows(tree, QStringLiteral("Give this drive its own limit")); }),
                 "the On this device tab shows the drive's storage card with its own-limit switch");
  desk.picture(g_places.work + "/pictures", "places-drive-device");

  // A colour picked by its manager on the mounted drive: the share is shown with it, ejected and
  // mounted again, and the colour is kept for the drive.
  desk.need(tray.show(), "the tray window shows once more");
  desk.mountFromTray(tray, studio, kStudio.id);
  const auto mounted = [] { return spine::testing::driveMounted(g_places, kStudio.id); };
  desk.needShown(tree, spinFor([&] { return PersonDesktop::pressFirst(tree, [](const QString& n) { return n == "General"; }); }),
                 "the drive's General is pressed");
  desk.needShown(tree,
                 spinFor([&] { return PersonDesktop::pressFirst(tree, [](const QString& n) { return n == "Colour forest"; }); }),
                 "its manager picks the colour forest");
  const std::string kept = "\"driveColour." + kStudio.id + "\":";
  const auto keptForest = [&] {
    const std::string text = defaultsText();
    const size_t at = text.find(kept);
    if (at == std::string::npos) return false;
    const size_t value = text.find('"', at + kept.size());
    return value != std::string::npos && text.compare(value, 8, "\"forest\"") == 0;
  };
  // "Showing forest on Studio…" stands while the share is ejected and mounted again, which on this
  // desktop can pass between two looks; it is told, not required.
  const auto said = [&] {
    return tree.find(kProgramName, [](const QString& n) {
                 return n.contains(QStringLiteral("Every device that mounts Studio shows forest in Files."));
               }).has_value();
  };
  bool showing = false;
  const bool worn = spinFor([&] {
    showing = showing || tree.find(kProgramName, [](const QString& n) {
                           return n.startsWith(QStringLiteral("Showing ")) && n.contains(QStringLiteral(" on Studio"));
                         }).has_value();
    return keptForest() && mounted() && said();
  });
  g_report << "   the line showing the colour on Studio was " << (showing ? "seen" : "gone before a look") << "\n";
  if (!worn) g_report << "   kept " << keptForest() << ", mounted " << mounted() << ", said " << said() << "\n";
  desk.check(worn, "Studio is mounted again, its page says every device shows forest, and the defaults keep it");
  desk.picture(g_places.work + "/pictures", "places-drive-colour");

  // Its manager renames Studio on the General tab: the gateway is asked for the new name, the
  // page says it is saved, and the tray's row wears the name once the daemon has relabelled the
  // drive (the copy's daemon trusts the program, which alone may ask it). The person clicks into
  // the field and types; a click the window took before it had the keyboard loses the keys, and
  // the person clicks and types again.
  const QString renamed = QStringLiteral("Studio Reel");
  const auto holds = [&] {
    const auto field = tree.named(kProgramName, QStringLiteral("Drive name"));
    return field && tree.text(*field) == renamed;
  };
  desk.needShown(tree, spinFor([&] {
                   return desk.clickNamed(tree, QStringLiteral("Drive name")) && desk.typeOver(renamed.toStdString()) &&
                          spinFor(holds, 5);
            }),
            "Studio Reel is typed into the Drive name field");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::pressFirst(tree, [](const QString& n) { return n == "Save"; }); }),
                 "the name's Save is pressed");
  desk.needShown(tree, spinFor([&] {
                   return tree.find(kProgramName, [](const QString& n) {
                              return n.startsWith(QStringLiteral("Saved. Renamed by you, "));
                       }).has_value();
            }),
            "the page says the name is saved, renamed by you");
  const auto asked = [&] {
    for (const auto& r : desk.gateway().requests())
      if (r.method == "PATCH" && r.target == "/v1/drives/" + kStudio.id &&
          r.body.find("\"Studio Reel\"") != std::string::npos)
        return true;
    return false;
  };
  desk.check(asked(), "the gateway was asked to rename Studio to Studio Reel");
  // The rail's tile says "<name>, mounted"; the tray's row "<name>, Mounted".
  desk.check(spinFor([&] { return PersonDesktop::shows(tree, renamed + QStringLiteral(", mounted")); }),
             "the window's rail names the drive Studio Reel once the daemon has the name");
  desk.need(tray.show(), "the tray window shows with the drives");
  desk.check(tray.waitForNamed(renamed + QStringLiteral(", Mounted")).has_value(),
             "the tray's row of the drive is named Studio Reel");
  desk.picture(g_places.work + "/pictures", "places-drive-renamed");

  // The Danger zone, for its manager: what retiring does (the retire itself is still to come, its
  // key drawn disabled beside "Coming soon", as the pictures show).
  desk.needShown(tree, spinFor([&] { return PersonDesktop::pressFirst(tree, [](const QString& n) { return n == "Danger zone"; }); }),
                 "the drive's Danger zone is pressed");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::shows(tree, QStringLiteral("Retire this drive…")); }),
                 "the Danger zone offers Retire this drive…");
  desk.check(PersonDesktop::shows(tree, QStringLiteral("Everyone loses it from their apps and Files")),
             "the Danger zone says everyone loses the drive from their apps and Files");
  desk.picture(g_places.work + "/pictures", "places-drive-danger");
}

}  // namespace

int main(int argc, char** argv) {
  spine::testing::ScenarioProgram program{"pelk-places-scenario", "places",
                                          {kStudio}, {}, [] {
                                            spine::testing::onPersonDesktop(g_steps, g_places, thePlaces, {},
                                                                            spine::testing::CopysDaemon::trusting);
                                          }};
  return spine::testing::runScenarioProgram(argc, argv, program, g_places, g_report, g_steps);
}
