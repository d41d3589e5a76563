// pelk-update-scenario: an update installed through the running program, on a person's desktop, in
// namespaces of its own.
//   pelk-update-scenario --namespace update WORK   (as root, in a fresh network and mount namespace)
//   pelk-update-scenario --scenario update WORK    (under dbus-run-session, as the first computer)
// (`held` or `refused` in place of `update` for the other two flows)
// (app/spine/testing/person_desktop.h lays out both.) The copy in ~/.local/opt/pelkDrive runs the
// program built with the test key compiled in, and is signed with that key as build 1; a feed on
// loopback offers build 2, the same copy packed and signed the same way. The person signs in,
// mounts the drive and puts a file on it; the tray's banner then reads the new version, "See
// what's new" shows the sheet in the window and "Install now" runs the swap: its stage lines, the
// exchange of the copies, the program quitting and starting again from the new copy, "Updated to
// 0.2", and the drive mounted again with the file reading back through the SMB server. With `held`,
// a file is held open on the mounted drive when Install now is pressed: the sheet names it as what
// is in the way, and nothing is swapped. With `refused`, the exchange fails (the installed copy is
// a mount point): the swap is put back and the old build runs on, its drive back. Every check
// is one line of WORK/report ("ok: ..." or "FAIL: ..."); the exit status is 0 when every check passed.
#include <QCoreApplication>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/spine/relocation/copy_manifest.h"
#include "app/spine/testing/person_desktop.h"
#include "app/updates/updater/testing/loopback_feed.h"
#include "platform/files.h"

namespace {

using namespace pelk;
using spine::testing::AccessibleTree;
using spine::testing::PersonDesktop;
using spine::testing::ProgramTray;
using spine::testing::spinFor;

constexpr const char* kDriveID = "01hzx3q9k7abcdefghjkmnpqrs";
const QString kDriveName = QStringLiteral("Work");
const QString kProgramName = spine::testing::kProgramName;
constexpr const char* kNextVersion = "0.2";
const std::string kSaved = "the plan, saved before the update\n";

spine::testing::DesktopPlaces g_places;
std::ofstream g_report;
mounting::testing::ScenarioReport g_steps(g_report);

std::optional<spine::SigningKey> testKey() {
  auto pem = platform::read_file(PELK_COPY_TEST_PRIVATE_KEY);
  if (!pem.ok()) return std::nullopt;
  auto key = spine::privateKeyOfPem(*pem);
  if (!key.ok()) return std::nullopt;
  return *key;
}

// The installed copy made the one an install of the test-key build leaves: its program the one
// that checks under the test key, its feed named in the copy, signed as build 1.
bool installTestKeyCopy(PersonDesktop& desk, const spine::SigningKey& key, const std::string& feedUrl) {
  const std::string copy = g_places.home() + "/.local/opt/pelkDrive";
  std::error_code ec;
  std::filesystem::create_directories(copy + "/share/pelkDrive", ec);
  std::filesystem::copy_file(PELK_DRIVE_TEST_KEY_PROGRAM, copy + "/bin/pelkDrive",
                             std::filesystem::copy_options::overwrite_existing, ec);
  return desk.check(!ec && platform::replace_file(copy + "/share/pelkDrive/update-url", feedUrl + "\n", 0644).ok() &&
                        spine::signCopy(copy, key, "1", "0.1").ok(),
                    "the copy runs the program built with the test key, names the loopback feed and is signed as "
                    "build 1");
}

// The next build: the installed copy as it is, signed as build 2, packed and offered on the feed.
bool offerNextBuild(PersonDesktop& desk, app::updates::testing::LoopbackFeed& feed, const spine::SigningKey& key) {
  const std::string copy = g_places.home() + "/.local/opt/pelkDrive";
  const std::string next = g_places.work + "/next-build";
  std::error_code ec;
  std::filesystem::remove_all(next, ec);
  std::filesystem::copy(copy, next, std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                        ec);
  if (!desk.check(!ec && spine::signCopy(next, key, "2", kNextVersion).ok(),
                  "the next build is the same copy signed as build 2"))
    return false;
  const std::string archive = app::updates::testing::packed(app::updates::testing::entriesOf(next));
  feed.offer(kNextVersion, "2", archive, key, "<p>Saves land faster.</p>");
  std::filesystem::remove_all(next, ec);
  return desk.check(!archive.empty(), "the feed on loopback offers build 2 packed and signed the same way");
}

bool logged(PersonDesktop& desk, const std::string& line) { return desk.programLog().find(line) != std::string::npos; }

constexpr const char* kAgentsStopped = "booted out com.omberlux.pelkos.smb, com.omberlux.pelkos.daemon";

// While the swap holds the agents stopped, a model that asks the daemon finds it gone and says so
// (the cache's figures every 5 s, the Trash's poll). That stretch, from the agents' stop to `back`
// (the first line said once they answer again), is taken out of `log` and its error lines are
// reported apart; the error lines of the rest, but those `allowed` holds, are returned.
std::vector<std::string> errorsOutsideTheStop(std::string log, const std::string& back,
                                              const std::function<bool(const std::string&)>& allowed) {
  const size_t stopped = log.find(kAgentsStopped);
  const size_t answering = stopped == std::string::npos ? std::string::npos : log.find(back, stopped);
  if (answering != std::string::npos) {
    for (const auto& line : spine::testing::programErrorLines(log.substr(stopped, answering - stopped)))
      if (!allowed(line)) g_report << "   while the agents were stopped: " << line << "\n";
    log.erase(stopped, answering - stopped);
  }
  std::vector<std::string> unexpected;
  for (const auto& line : spine::testing::programErrorLines(log))
    if (!allowed(line)) unexpected.push_back(line);
  for (const auto& line : unexpected) g_report << "   " << line << "\n";
  return unexpected;
}

// Signed in, the drive mounted with Plan.txt on it, until the window's sheet offers Install now.
void toTheSheet(PersonDesktop& desk, AccessibleTree& tree) {
  ProgramTray tray = desk.tray(tree);
  desk.signIn(tray);
  desk.need(tray.show(), "a press on the icon shows the tray");
  // A drive new to this computer mounts once on its own; pressed otherwise.
  if (!spinFor([] { return spine::testing::driveMounted(g_places, kDriveID); }, 30)) {
    desk.need(tray.press([](const QString& n) { return n == "Drives" || n.startsWith("Drives,"); }),
              "the Drives tab is pressed");
    desk.mountFromTray(tray, kDriveName, kDriveID);
  }
  desk.need(desk.putOnDrive(kDriveID, "Plan.txt", kSaved, "another computer saves Plan.txt on Work"),
            "Plan.txt is on Work before the update");

  // The tray's opening asks the feed when a check is due; the banner reads the version on offer.
  desk.need(tray.show(), "the tray shows");
  const auto banner = tray.waitFor([](const QString& name) { return name.contains(QLatin1String(kNextVersion)); });
  desk.needShown(tree, banner.has_value(), "the tray's banner reads version 0.2");
  desk.pictureWhenStill(tree, banner->name, "update-tray-banner");
  desk.need(tray.pressNamed(QStringLiteral("See what's new")), "See what's new is pressed");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::shows(tree, QStringLiteral("Install now")); }),
                 "the window shows the sheet with Install now");
  desk.picture(g_places.work + "/pictures", "update-whats-new-sheet");
}

void installed(PersonDesktop& desk) {
  AccessibleTree tree(desk.session());
  desk.need(tree.connected(), "the accessibility bus answers " + tree.why().toStdString());
  toTheSheet(desk, tree);
  // What the first start said while its agents came up is not the update's; from here on it is.
  const size_t installFrom = desk.programLog().size();
  desk.need(PersonDesktop::pressFirst(tree, QStringLiteral("Install now")), "Install now is pressed");

  // The swap: the drive ejected, the agents stopped, the copies exchanged, the program relaunched.
  desk.need(spinFor([&] { return logged(desk, "relaunching from it now"); }, 180),
            "the stages run and the checked copy is exchanged with the installed one");
  {
    // Each stage's line, in the order the stages run.
    const std::string log = desk.programLog();
    size_t at = installFrom;
    for (const char* line : {"preparing to swap in 0.2", "quiesce: ok after ", "eject: ok after ",
                             "stopAgents: ok after ", "status: ready to swap", "relaunching from it now"}) {
      const size_t found = log.find(line, at);
      desk.check(found != std::string::npos, std::string("the stage line \"") + line + "\" comes in its turn");
      if (found != std::string::npos) at = found;
    }
  }
  desk.need(desk.first().followRelaunch(), "the program starts again from the new copy");
  const auto previous = platform::read_file(g_places.home() + "/.local/opt/pelkDrive.previous/" + spine::kManifestName);
  desk.check(previous.ok() && previous->find("# build 1\n") != std::string::npos,
             "the copy swapped out is kept beside it as pelkDrive.previous");
  desk.check(spinFor([&] { return logged(desk, "status: Updated to " + std::string(kNextVersion)); }, 180),
             "the relaunched program says Updated to 0.2");
  const auto manifest = platform::read_file(g_places.home() + "/.local/opt/pelkDrive/" + spine::kManifestName);
  desk.check(manifest.ok() && manifest->find("# build 2\n") != std::string::npos, "the installed copy is build 2");
  desk.check(spinFor([&] { return spine::testing::driveMounted(g_places, kDriveID); }, 180),
             "Work mounts again after the relaunch");
  const auto back = desk.readFromDrive(kDriveID, "Plan.txt");
  desk.check(back && *back == kSaved, "Plan.txt reads back through the SMB server after the update");
  const std::string log = desk.programLog();
  // The agents stay stopped through the exchange; the relaunched program loads them again and
  // hands its session over once the daemon answers.
  const auto nothing = [](const std::string&) { return false; };
  desk.check(errorsOutsideTheStop(log.substr(installFrom), "handed this Mac's session to the drives", nothing).empty(),
             "the program's log has no error line from Install now on, the agents' stop aside");
  for (const auto& line : spine::testing::programErrorLines(log.substr(0, installFrom)))
    g_report << "   before Install now: " << line << "\n";
}

// A file held open on the drive: Install now names it in the sheet instead, and nothing is swapped.
void heldOpen(PersonDesktop& desk) {
  AccessibleTree tree(desk.session());
  desk.need(tree.connected(), "the accessibility bus answers " + tree.why().toStdString());
  toTheSheet(desk, tree);
  std::ofstream held(spine::testing::driveMountPoint(g_places, kDriveID) + "/Held.txt");
  held << "a save still being written\n" << std::flush;
  desk.need(held.good(), "held: Held.txt is open for writing on Work");
  const size_t installFrom = desk.programLog().size();
  desk.need(PersonDesktop::pressFirst(tree, QStringLiteral("Install now")), "held: Install now is pressed");
  const auto names = [](const QString& n) { return n.contains(QLatin1String("Held.txt")); };
  desk.needShown(tree, spinFor([&] { return tree.find(kProgramName, names).has_value(); }),
                 "held: the sheet names Held.txt as what is in the way");
  desk.picture(g_places.work + "/pictures", "update-held-open");
  const std::string after = desk.programLog().substr(installFrom);
  desk.check(after.find("relaunching from it now") == std::string::npos &&
                 after.find("preparing to swap") == std::string::npos,
             "held: nothing is swapped while the file is open");
  const auto manifest = platform::read_file(g_places.home() + "/.local/opt/pelkDrive/" + spine::kManifestName);
  desk.check(manifest.ok() && manifest->find("# build 1\n") != std::string::npos,
             "held: the installed copy is still build 1");
  desk.check(spine::testing::driveMounted(g_places, kDriveID), "held: Work stays mounted");
  held.close();
}

// The exchange refused (the installed copy is a mount point, which no rename moves): the swap is
// put back, the program says the update did not install and why, and the old build keeps running
// with the drive mounted again.
void refusedExchange(PersonDesktop& desk) {
  AccessibleTree tree(desk.session());
  desk.need(tree.connected(), "the accessibility bus answers " + tree.why().toStdString());
  toTheSheet(desk, tree);
  const std::string copy = g_places.home() + "/.local/opt/pelkDrive";
  desk.need(desk.run({"/bin/mount", "--bind", copy, copy}) == 0, "refused: the installed copy is made a mount point");
  const size_t installFrom = desk.programLog().size();
  desk.need(PersonDesktop::pressFirst(tree, QStringLiteral("Install now")), "refused: Install now is pressed");
  const auto said = [&](const std::string& line) { return desk.programLog().find(line, installFrom) != std::string::npos; };
  desk.check(spinFor([&] {
               return said("status: Update didn't install (the exchange of ") &&
                      said("). Your drives are back as they were, and your files weren't touched.");
             }, 180),
             "refused: the program says the update didn't install, with the exchange's reason, and that the drives "
             "are back");
  desk.check(!std::filesystem::exists(g_places.home() + "/.local/opt/.pelkDrive.staged"),
             "refused: the build that was not swapped in is removed");
  desk.check(spinFor([&] { return spine::testing::driveMounted(g_places, kDriveID); }, 180),
             "refused: Work mounts again");
  const auto back = desk.readFromDrive(kDriveID, "Plan.txt");
  desk.check(back && *back == kSaved, "refused: Plan.txt reads back through the SMB server");
  desk.check(!said("relaunching from it now"), "refused: the program does not start again");
  const auto manifest = platform::read_file(copy + "/" + spine::kManifestName);
  desk.check(manifest.ok() && manifest->find("# build 1\n") != std::string::npos,
             "refused: the installed copy is still build 1");
  const auto theExchanges = [](const std::string& line) {
    return line.find("the exchange did not happen: ") != std::string::npos;
  };
  desk.check(errorsOutsideTheStop(desk.programLog().substr(installFrom), "both agents are loaded again", theExchanges).empty(),
             "refused: no error line from Install now on but the exchange's own, the agents' stop aside");
  // The old build's program and agents still run from it; the mount goes once they have ended.
  desk.check(desk.run({"/bin/umount", "--lazy", copy}) == 0, "refused: the installed copy's mount is taken away");
}

void theDesktop(const std::string& verb) {
  PersonDesktop desk(g_steps, g_places);
  if (!desk.ready()) return;
  const auto key = testKey();
  if (!desk.check(key.has_value(), "the test key reads")) return;
  app::updates::testing::LoopbackFeed feed;
  if (!installTestKeyCopy(desk, *key, feed.url("/feed.json")) || !offerNextBuild(desk, feed, *key)) return;
  if (desk.startProgram()) {
    try {
      if (verb == "held") heldOpen(desk);
      else if (verb == "refused") refusedExchange(desk);
      else installed(desk);
    } catch (const spine::testing::Stopped&) {
      desk.first().noteLogs("");
    }
  }
  desk.quitProgram();
}

}  // namespace

int main(int argc, char** argv) {
  std::string verb = argc == 4 ? argv[2] : "update";
  if (verb != "held" && verb != "refused") verb = "update";
  spine::testing::ScenarioProgram program{"pelk-update-scenario", verb,
                                          {{kDriveID, "Work", "work", 'w'}}, {}, [verb] { theDesktop(verb); }};
  return spine::testing::runScenarioProgram(argc, argv, program, g_places, g_report, g_steps);
}
