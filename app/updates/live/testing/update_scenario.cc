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
// a mount point): the swap is put back and the old build runs on, its drive back. With `takeover`,
// the agents run from the installed copy when a second copy of the program, laid in /opt/pelkDrive,
// is started: its Storage page offers Use this copy, the question is answered, and the agents run
// from the second copy with the drive mounted again and its file reading back; `reconnect` moves
// the installed copy there instead, and its Storage page offers Reconnect from here. Every check
// is one line of WORK/report ("ok: ..." or "FAIL: ..."); the exit status is 0 when every check passed.
#include <sys/stat.h>

#include <QCoreApplication>
#include <filesystem>
#include <mutex>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/spine/relocation/copy_manifest.h"
#include "app/spine/testing/person_desktop.h"
#include "app/updates/updater/testing/loopback_feed.h"
#include "platform/desktop/app_places.h"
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
  const auto errors = spine::testing::programErrorLines(log.substr(installFrom));
  for (const auto& line : errors) g_report << "   " << line << "\n";
  desk.check(errors.empty(), "the program's log has no error line from Install now on");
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
  // While the swap holds the agents stopped, a model that asks the daemon then finds it gone and
  // says so: that stretch is told apart, and the rest of the log holds no error but the exchange's.
  std::string log = desk.programLog().substr(installFrom);
  const size_t stopped = log.find("booted out com.omberlux.pelkos.smb, com.omberlux.pelkos.daemon");
  const size_t loaded = stopped == std::string::npos ? std::string::npos : log.find("both agents are loaded again", stopped);
  std::string during;
  if (loaded != std::string::npos) {
    during = log.substr(stopped, loaded - stopped);
    log.erase(stopped, loaded - stopped);
  }
  std::vector<std::string> unexpected;
  for (const auto& line : spine::testing::programErrorLines(log))
    if (line.find("the exchange did not happen: ") == std::string::npos) unexpected.push_back(line);
  for (const auto& line : unexpected) g_report << "   " << line << "\n";
  desk.check(unexpected.empty(), "refused: no error line from Install now on but the exchange's own, the agents' stop aside");
  for (const auto& line : spine::testing::programErrorLines(during))
    if (line.find("the exchange did not happen: ") == std::string::npos) g_report << "   while the agents were stopped: " << line << "\n";
  // The old build's program and agents still run from it; the mount goes once they have ended.
  desk.check(desk.run({"/bin/umount", "--lazy", copy}) == 0, "refused: the installed copy's mount is taken away");
}

// ---- The agents taken over by a second copy ----

// The administrator's copy for everyone on the computer, laid here in the scenario's own mount
// namespace: the second copy, the person's own in ~/.local/opt/pelkDrive being the first.
constexpr const char* kSecondCopy = "/opt/pelkDrive";
const std::string kTakenOver = "the plan, saved while the first copy ran\n";

// Whether the process of /proc entry `entry` is one of this desktop's: in this mount namespace, where
// its program's path means what it means here (another desktop's /opt/pelkDrive is not this one's).
bool ofThisDesktop(const std::filesystem::path& entry) {
  std::error_code ec;
  static const std::filesystem::path ours = std::filesystem::read_symlink("/proc/self/ns/mnt", ec);
  const std::filesystem::path theirs = std::filesystem::read_symlink(entry / "ns/mnt", ec);
  return !ec && theirs == ours;
}

// A process of this desktop whose program is, or was before its file went, `program`; -1 when none runs.
pid_t runningFrom(const std::string& program) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || !ofThisDesktop(entry.path()))
      continue;
    std::error_code ec;
    // A program whose file went since it started (its copy moved away) reads " (deleted)" after it.
    const std::string exe = std::filesystem::read_symlink(entry.path() / "exe", ec).string();
    if (exe == program || exe == program + " (deleted)") return static_cast<pid_t>(std::stol(name));
  }
  return -1;
}

// Both agents run from the copy whose programs are in `bin`.
bool agentsRunFrom(const std::string& bin) {
  return runningFrom(bin + "/pelkos-daemon") > 0 && runningFrom(bin + "/pelkos-smb") > 0;
}

// The programs of this desktop's agents that run, for a check line: "(pid) program" each.
std::string agentPrograms() {
  std::string out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || !ofThisDesktop(entry.path()))
      continue;
    std::error_code ec;
    const std::string exe = std::filesystem::read_symlink(entry.path() / "exe", ec).string();
    if (exe.find("/pelkos-daemon") != std::string::npos || exe.find("/pelkos-smb") != std::string::npos)
      out += " (" + name + ") " + exe;
  }
  return out.empty() ? " none" : out;
}

// The unit the service manager was handed for an agent, as the program registered it.
std::string registeredUnit(const std::string& unit) {
  return platform::read_file(desktop::AppPlaces::forHome(g_places.home(), g_places.runtime()).shared().support() +
                             "/agents/" + unit)
      .value_or("");
}

void fromTheAccountMenu(PersonDesktop& desk, ProgramTray& tray, const QString& command, const std::string& flow) {
  desk.need(tray.show(), flow + "the tray window shows");
  desk.needShown(tray.tree, tray.press([](const QString& n) { return n.startsWith(QStringLiteral("Account: ")); }),
                 flow + "the tray's photo opens the account menu");
  desk.needShown(tray.tree, tray.pressNamed(command), flow + "the account menu's " + command.toStdString() + " is pressed");
}

// The drive mounted from the tray unless it already is.
void mountedFromTray(PersonDesktop& desk, ProgramTray& tray, int seconds, const std::string& flow) {
  if (spinFor([] { return spine::testing::driveMounted(g_places, kDriveID); }, seconds)) return;
  desk.need(tray.press([](const QString& n) { return n == "Drives" || n.startsWith("Drives,"); }),
            flow + "the Drives tab is pressed");
  desk.mountFromTray(tray, kDriveName, kDriveID);
}

// The agents registered and running from the installed copy, with a save on Work that has not
// uploaded yet (the store holds every upload); the person then starts another copy of the program
// in /opt/pelkDrive, a copy of the installed one beside it or, `moved`, the installed one moved
// there. Its Storage page says another copy is connected and offers Use this copy, or that the
// program moved and offers Reconnect from here (with bytes owed, the moved copy does not reconnect
// by itself). The question, titled as the button, says what has not uploaded; once answered, the
// drive is ejected, the agents stop and are registered again from the second copy, their units
// naming its programs, and the drive mounts again with the file reading back.
void takenOverBySecondCopy(PersonDesktop& desk, bool moved) {
  const std::string flow = moved ? "reconnect: " : "takeover: ";
  AccessibleTree tree(desk.session());
  desk.need(tree.connected(), "the accessibility bus answers " + tree.why().toStdString());
  ProgramTray tray = desk.tray(tree);
  desk.signIn(tray);
  desk.need(tray.show(), flow + "a press on the icon shows the tray");
  {
    std::lock_guard hold(desk.store().mu);
    desk.store().hold_puts = true;
  }
  mountedFromTray(desk, tray, 30, flow);
  desk.need(desk.putOnDrive(kDriveID, "Plan.txt", kTakenOver, flow + "another computer saves Plan.txt on Work"),
            flow + "Plan.txt is on Work, its upload held");
  const std::string firstBin = g_places.home() + "/.local/opt/pelkDrive/bin";
  const std::string secondBin = std::string(kSecondCopy) + "/bin";
  desk.need(agentsRunFrom(firstBin), flow + "the agents run from the installed copy");
  desk.need(desk.quitProgram(), flow + "the installed copy's program quits, its agents running on");
  const size_t secondFrom = desk.programLog().size();

  // The second copy: the installed one copied as it is into the administrator's folder (or moved
  // there), its units still naming the first copy's programs, as a copied folder's do.
  const std::string opt = g_places.work + "/opt";
  ::mkdir(opt.c_str(), 0755);
  desk.need(desk.run({"/bin/mount", "--bind", opt, "/opt"}) == 0 &&
                desk.run({moved ? "/bin/mv" : "/bin/cp", moved ? "--no-target-directory" : "-a",
                          g_places.home() + "/.local/opt/pelkDrive", kSecondCopy}) == 0,
            flow + (moved ? "the installed copy is moved to /opt/pelkDrive" : "a second copy of the program lies in /opt/pelkDrive"));
  desk.need(desk.first().startProgram(secondBin + "/pelkDrive"), flow + "the second copy's program starts");
  ProgramTray second = desk.tray(tree, 2);
  desk.check(agentsRunFrom(firstBin) && !agentsRunFrom(secondBin),
             flow + "the second copy's start leaves the agents running from the first:" + agentPrograms());
  mountedFromTray(desk, second, 30, flow);

  // Settings › Storage: the engine answering is the other copy's.
  fromTheAccountMenu(desk, second, QStringLiteral("Settings\u2026"), flow);
  desk.needShown(tree, spinFor([&] { return PersonDesktop::pressFirst(tree, QStringLiteral("Storage")); }),
                 flow + "the sidebar's Storage is pressed");
  const QString another =
      moved ? QStringLiteral("PELK DRIVE moved, so your drives need to reconnect from its new place.")
            : QStringLiteral("Another copy of PELK DRIVE is connected to your drives, so this one can't show or change them.");
  const QString useThisCopy = moved ? QStringLiteral("Reconnect from here") : QStringLiteral("Use this copy");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::shows(tree, another) && PersonDesktop::shows(tree, useThisCopy); }),
                 flow + "the Storage page says " + another.toStdString() + " and offers " + useThisCopy.toStdString());
  desk.picture(g_places.work + "/pictures", moved ? "reconnect-storage-moved" : "takeover-storage-another-copy");
  // What waits to upload is known before the question is put: the program lists the held save.
  desk.needShown(tree,
                 spinFor([&] { return tree.find(kProgramName, [](const QString& n) { return n.startsWith("Uploading"); }).has_value(); }),
                 flow + "the second copy lists Plan.txt as uploading");
  if (moved)
    desk.check(spinFor([&] { return logged(desk, "not taking the agents over by itself: bytes are still owed to the drives"); }),
               flow + "with bytes owed, the moved copy does not reconnect by itself");
  desk.need(PersonDesktop::pressFirst(tree, useThisCopy), flow + useThisCopy.toStdString() + " is pressed");

  // The question: its body says what has not uploaded and that it stays.
  QString body;
  desk.needShown(tree, spinFor([&] {
                   for (const AccessibleTree::Node& n : tree.shown(kProgramName))
                     if (n.name == useThisCopy && tree.description(n).contains(QStringLiteral("hasn't uploaded yet")))
                       body = tree.description(n);
                   return !body.isEmpty();
                 }),
                 flow + "the question " + useThisCopy.toStdString() + " is put");
  desk.check(body.startsWith(QStringLiteral("PELK DRIVE ejects your drives, connects them to this copy, and mounts them "
                                            "again. If a file is open or still saving, it stops and changes nothing. ")) &&
                 body.endsWith(QStringLiteral(" saved on this device hasn't uploaded yet. It stays on this device and "
                                              "uploads once your drives are back.")),
             flow + "the question says what it does and what has not uploaded: " + body.toStdString());
  desk.picture(g_places.work + "/pictures", moved ? "reconnect-question" : "takeover-question");
  desk.check(agentsRunFrom(firstBin), flow + "nothing moves before the question is answered");
  const size_t answeredFrom = desk.programLog().size();
  // The card's title, its confirming button and the page's button behind it all read the same: the
  // one pressed is the button after the card's Cancel.
  desk.needShown(tree, spinFor([&] { return PersonDesktop::pressAfter(tree, QStringLiteral("Cancel"), useThisCopy); }),
                 flow + "the question's " + useThisCopy.toStdString() + " is pressed");

  // The stages, in their order, then the agents from the second copy and the drive back.
  const auto said = [&](const std::string& line) { return desk.programLog().find(line, answeredFrom) != std::string::npos; };
  desk.need(spinFor([&] { return said("remount: "); }, 180), flow + "the take-over runs to its remount");
  {
    const std::string log = desk.programLog();
    size_t at = answeredFrom;
    for (const std::string& line : {std::string("handing the agents to ") + kSecondCopy, std::string("quiesce: ok after "),
                                   std::string("eject: ok after "), std::string("stopAgents: ok after "),
                                   std::string("confirmStopped: ok after "), std::string("cancelInstaller: ok after "),
                                   std::string("restartAgents: ok after "), std::string("remount: ok after ")}) {
      const size_t found = log.find(line, at);
      desk.check(found != std::string::npos, flow + "the stage line \"" + line + "\" comes in its turn");
      if (found != std::string::npos) at = found;
    }
  }
  desk.check(registeredUnit("pelkos-daemon.service").find("ExecStart=" + secondBin + "/pelkos-daemon") != std::string::npos &&
                 registeredUnit("pelkos-smb.service").find("ExecStart=" + secondBin + "/pelkos-smb") != std::string::npos,
             flow + "the agents' units are rewritten to name the second copy's programs");
  desk.check(spinFor([&] { return agentsRunFrom(secondBin) && !agentsRunFrom(firstBin); }),
             flow + "the agents run from the second copy, none from the first");
  desk.check(spinFor([] { return spine::testing::driveMounted(g_places, kDriveID); }, 180),
             flow + "Work mounts again");
  const auto back = desk.readFromDrive(kDriveID, "Plan.txt");
  desk.check(back && *back == kTakenOver, flow + "Plan.txt reads back through the SMB server");
  // The notice also goes while the engine does not answer at all, with the page back to measuring;
  // measured again (its Free up space back) and without the notice, the engine judged is this copy's.
  desk.check(spinFor([&] {
               return !PersonDesktop::shows(tree, another) && PersonDesktop::shows(tree, QStringLiteral("Free up space"));
             }),
             flow + "measured again, the Storage page no longer says: " + another.toStdString());
  desk.picture(g_places.work + "/pictures", moved ? "reconnect-storage-after" : "takeover-storage-after");
  // What waited stayed on this device through the take-over: its payload lands in the store once
  // uploads go through (a held upload is answered only when the daemon gives it up and tries again).
  const auto landed = [&] {
    std::lock_guard hold(desk.store().mu);
    for (const auto& [path, body] : desk.store().objects)
      if (path.find("/w/") != std::string::npos && path.find("/p/") != std::string::npos) return true;
    return false;
  };
  desk.check(!landed(), flow + "nothing of the save has landed while uploads are held");
  {
    std::lock_guard hold(desk.store().mu);
    desk.store().hold_puts = false;
  }
  desk.check(spinFor(landed, 180), flow + "the save that waited lands in the store once uploads go through");
  desk.check(spinFor([&] {
               return !tree.find(kProgramName, [](const QString& n) { return n.startsWith("Uploading"); }).has_value();
             }),
             flow + "the save that waited uploads once the drive is back");

  // Expected: the second copy's start says that another copy's engine answers (or that the engine
  // runs from where this copy was before it moved), and while the agents are stopped the models
  // that ask the daemon find it gone: from the stop's start (the eject's line ends the stage before
  // it) to the restart's line. The rest holds no error.
  std::string log = desk.programLog().substr(secondFrom);
  const size_t stopped = log.find("eject: ", log.find("handing the agents to "));
  const size_t loaded = stopped == std::string::npos ? std::string::npos : log.find("restartAgents: ", stopped);
  std::string during;
  if (loaded != std::string::npos) {
    during = log.substr(stopped, loaded - stopped);
    log.erase(stopped, loaded - stopped);
  }
  std::vector<std::string> unexpected;
  for (const auto& line : spine::testing::programErrorLines(log))
    if (line.find(moved ? "the engine runs from " + firstBin + "/pelkos-daemon"
                        : "another copy's engine is answering: " + firstBin + "/pelkos-daemon") == std::string::npos)
      unexpected.push_back(line);
  for (const auto& line : unexpected) g_report << "   " << line << "\n";
  desk.check(unexpected.empty(),
             flow + "no error line from the second copy but its word on the engine it found, the agents' stop aside");
  for (const auto& line : spine::testing::programErrorLines(during))
    g_report << "   while the agents were stopped: " << line << "\n";
  for (const auto& line : spine::testing::programErrorLines(desk.programLog().substr(0, secondFrom)))
    g_report << "   from the first copy: " << line << "\n";
}

void secondCopyDesktop(bool moved) {
  PersonDesktop desk(g_steps, g_places);
  if (!desk.ready()) return;
  if (desk.startProgram()) {
    try {
      takenOverBySecondCopy(desk, moved);
    } catch (const spine::testing::Stopped&) {
      desk.first().noteLogs("");
    }
  }
  desk.quitProgram();
  // The agents' programs run from it until the desktop ends them with the supervisor.
  if (std::filesystem::exists(std::string(kSecondCopy) + "/bin")) desk.run({"/bin/umount", "--lazy", "/opt"});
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
  if (verb != "held" && verb != "refused" && verb != "takeover" && verb != "reconnect") verb = "update";
  spine::testing::ScenarioProgram program{"pelk-update-scenario", verb,
                                          {{kDriveID, "Work", "work", 'w'}}, {}, [verb] {
                                            if (verb == "takeover" || verb == "reconnect") secondCopyDesktop(verb == "reconnect");
                                            else theDesktop(verb);
                                          }};
  return spine::testing::runScenarioProgram(argc, argv, program, g_places, g_report, g_steps);
}
