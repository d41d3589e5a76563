// pelk-update-scenario: an update installed through the running program, on a person's desktop, in
// namespaces of its own.
//   pelk-update-scenario --namespace update WORK   (as root, in a fresh network and mount namespace)
//   pelk-update-scenario --scenario update WORK    (under dbus-run-session, as the first computer)
// (`held`, `refused`, `opt`, `opt-refused`, `opt-unanswered`, `takeover` or `reconnect` in place of
// `update` for the other flows)
// (app/spine/testing/person_desktop.h lays out both.) The copy in ~/.local/opt/pelkDrive runs the
// program built with the test key compiled in, and is signed with that key as build 1; a feed on
// loopback offers build 2, the same copy packed and signed the same way. The person signs in,
// mounts the drive and puts a file on it; the tray's banner then reads the new version, "See
// what's new" shows the sheet in the window and "Install now" runs the swap: its stage lines, the
// exchange of the copies, the program quitting and starting again from the new copy, "Updated to
// 0.2", and the drive mounted again with the file reading back through the SMB server. With `held`,
// a file is held open on the mounted drive when Install now is pressed: the sheet names it as what
// is in the way, and nothing is swapped. With `refused`, the exchange fails (the installed copy is
// a mount point): the swap is put back and the old build runs on, its drive back. With `opt`, the
// person is not the computer's administrator: the copy stands in /opt, root's, and only the helper
// pelk-update-swap, run as root through pkexec, puts the next build in its place (see
// theAdministratorsCopy). With `takeover`, the agents run from the installed copy when a second
// copy of the program, laid in /opt/pelkDrive, is started: its Storage page offers Use this copy,
// the question is answered, and the agents run from the second copy with the drive mounted again
// and its file reading back; `reconnect` moves the installed copy there instead, and its Storage
// page offers Reconnect from here. Every check is one line of WORK/report ("ok: ..." or
// "FAIL: ..."); the exit status is 0 when every check passed.
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/spine/relocation/copy_manifest.h"
#include "app/spine/testing/person_desktop.h"
#include "app/updates/updater/copy_exchange.h"
#include "app/updates/updater/testing/loopback_feed.h"
#include "platform/desktop/app_places.h"
#include "platform/desktop/testing/secret_service_bus.h"
#include "platform/files.h"
#include "testing/eventually.h"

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

// The line the eject stage ends with: the agents are stopped right after it (the stop stage's own
// line is written once they are already gone).
constexpr const char* kAgentsStopping = "eject: ok after ";
// The line a put-back or a take-over ends with: the daemon started again opens its sealed drive only
// once the program hands this computer's key down anew, so a model asking before then (the
// window's listing of Work) finds the drive closed; the remount stage comes after that.
constexpr const char* kDrivesBack = "remount: ok after ";

// While the swap holds the agents stopped, a model that asks the daemon finds it gone and says so
// (the cache's figures every 5 s, the Trash's poll). That stretch, from the agents' stop to `back`
// (a line said once they answer again), is taken out of `log` and its error lines are reported
// apart; the error lines of the rest, but those `allowed` holds, are returned.
std::vector<std::string> errorsOutsideTheStop(std::string log, const std::string& back,
                                              const std::function<bool(const std::string&)>& allowed) {
  const size_t stopped = log.find(kAgentsStopping);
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
  desk.need(tree.connected(), "the accessibility bus answers " + tree.why().toStdString());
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

// The sheet's Install now pressed; answers where the program's log stood just before, so that what
// follows is read as the update's. `flow` begins the step's line ("held: ", or nothing).
size_t pressInstallNow(PersonDesktop& desk, AccessibleTree& tree, const std::string& flow) {
  const size_t installFrom = desk.programLog().size();
  desk.need(PersonDesktop::pressFirst(tree, QStringLiteral("Install now")), flow + "Install now is pressed");
  return installFrom;
}

void installed(PersonDesktop& desk) {
  AccessibleTree tree(desk.session());
  toTheSheet(desk, tree);
  const size_t installFrom = pressInstallNow(desk, tree, "");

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
  toTheSheet(desk, tree);
  std::ofstream held(spine::testing::driveMountPoint(g_places, kDriveID) + "/Held.txt");
  held << "a save still being written\n" << std::flush;
  desk.need(held.good(), "held: Held.txt is open for writing on Work");
  const size_t installFrom = pressInstallNow(desk, tree, "held: ");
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
  toTheSheet(desk, tree);
  const std::string copy = g_places.home() + "/.local/opt/pelkDrive";
  desk.need(desk.run({"/bin/mount", "--bind", copy, copy}) == 0, "refused: the installed copy is made a mount point");
  const size_t installFrom = pressInstallNow(desk, tree, "refused: ");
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
  desk.check(errorsOutsideTheStop(desk.programLog().substr(installFrom), kDrivesBack, theExchanges).empty(),
             "refused: no error line from Install now on but the exchange's own, the agents' stop aside");
  // The old build's program and agents still run from it; the mount goes once they have ended.
  desk.check(desk.run({"/bin/umount", "--lazy", copy}) == 0, "refused: the installed copy's mount is taken away");
}

// ---- The administrator's copy in /opt ----
// The namespace's root half is the administrator. Before the person's session it lays a tmpfs over
// /opt (the machine's own is never touched), a system bus of the namespace's own, on which polkit's
// authority starts when pkexec asks it, and a polkit rule that lets the person run as root exactly
// two things: the install of the copy they prepared into /opt, and pelk-update-swap of that copy
// (with `opt-refused` the administrator says no to the helper; with `opt-unanswered` the helper
// needs the administrator's password, which polkit's own agent asks for and nobody gives). After
// the session it ends the bus and the authority and takes every tmpfs away again.

constexpr const char* kSystemCopy = "/opt/pelkDrive";
constexpr const char* kRulesFolder = "/etc/polkit-1/rules.d";
constexpr const char* kSystemBusPid = "/run/dbus/pid";
constexpr const char* kAuthority = "/usr/lib/polkit-1/polkitd";

std::vector<std::string> g_laidMounts;
// What the administrator answers the person's pkexec of the helper.
enum class HelperAnswer { yes, no, password };
HelperAnswer g_helperAnswer = HelperAnswer::yes;

std::string homeCopy() { return g_places.home() + "/.local/opt/pelkDrive"; }
// The administrator's install of the person's prepared copy: copied by root, so root's.
std::vector<std::string> administratorInstall() {
  return {"/usr/bin/pkexec", "/usr/bin/cp", "-R", homeCopy(), kSystemCopy};
}

std::string polkitRule() {
  std::string install;
  for (size_t i = 1; i < administratorInstall().size(); ++i) install += (i > 1 ? " " : "") + administratorInstall()[i];
  return "// The update scenario's administrator, in the scenario's namespace alone.\n"
         "polkit.addRule(function(action, subject) {\n"
         "  if (action.id != \"org.freedesktop.policykit.exec\" || subject.user != \"nobody\") return polkit.Result.NOT_HANDLED;\n"
         "  if (action.lookup(\"command_line\") == \"" + install + "\") return polkit.Result.YES;\n"
         "  if (action.lookup(\"program\") == \"" + std::string(kSystemCopy) + "/bin/" + app::updates::kSwapHelperName +
         "\") return polkit.Result." +
         (g_helperAnswer == HelperAnswer::yes ? "YES" : g_helperAnswer == HelperAnswer::no ? "NO" : "AUTH_ADMIN") + ";\n"
         "  return polkit.Result.NO;\n"
         "});\n";
}

// The processes of this mount namespace whose program is `program`.
std::vector<pid_t> processesHere(const std::string& program) {
  std::vector<pid_t> out;
  for (const auto& p : spine::testing::programsHere())
    if (p.program == program) out.push_back(p.pid);
  return out;
}

// As root, before the person's session.
bool layAdministrator() {
  const auto tmpfs = [](const char* where, const char* options) {
    if (::mount("tmpfs", where, "tmpfs", MS_NOSUID | MS_NODEV, options) != 0) return false;
    g_laidMounts.push_back(where);
    return true;
  };
  if (!g_steps.check(tmpfs("/opt", "mode=0755"), "a tmpfs of root's lies over /opt, so the machine's own is never touched"))
    return false;
  const passwd* authority = ::getpwnam("polkitd");
  const std::string rule = std::string(kRulesFolder) + "/10-pelk-update-scenario.rules";
  if (!g_steps.check(authority && tmpfs(kRulesFolder, "mode=0700") && platform::replace_file(rule, polkitRule(), 0644).ok() &&
                         ::chown(kRulesFolder, authority->pw_uid, 0) == 0,
                     std::string("polkit's rules in the namespace let the person run as root the install into "
                                 "/opt") +
                         (g_helperAnswer == HelperAnswer::yes ? " and pelk-update-swap, and nothing else"
                          : g_helperAnswer == HelperAnswer::no ? ", and not pelk-update-swap"
                                                               : ", and pelk-update-swap with the administrator's "
                                                                 "password")))
    return false;
  return g_steps.check(tmpfs("/run/dbus", "mode=0755") && g_steps.run({"/usr/bin/dbus-daemon", "--system", "--fork"}) == 0,
                       "the namespace has a system bus of its own, where polkit's authority starts when pkexec asks");
}

// As root, once the person's session has ended, whatever it got to.
void takeAwayAdministrator() {
  using pelk::testing::eventually;
  if (const auto text = platform::read_file(kSystemBusPid); text.ok()) {
    const pid_t bus = static_cast<pid_t>(std::atol(text->c_str()));
    g_steps.check(bus > 0 && ::kill(bus, SIGTERM) == 0 && eventually([bus] { return ::kill(bus, 0) != 0; }),
                  "the namespace's system bus ends");
  }
  // The authority leaves when its bus goes; one that does not is ended.
  const bool left = eventually([] { return processesHere(kAuthority).empty(); }, std::chrono::seconds(30));
  for (const pid_t pid : processesHere(kAuthority)) ::kill(pid, SIGKILL);
  g_steps.check(left, "polkit's authority ends with the bus");
  while (!g_laidMounts.empty()) {
    const std::string where = g_laidMounts.back();
    g_laidMounts.pop_back();
    const bool taken = ::umount(where.c_str()) == 0;
    if (!taken) ::umount2(where.c_str(), MNT_DETACH);
    g_steps.check(taken, "the tmpfs over " + where + " is taken away");
  }
}

// The copy the person prepared in the home carries the helper beside its program and is readable
// by all, as an install lays it; the next build, packed from it, is so too. (A copy laid in a home
// for its owner alone would be root's and unreadable to the person once in /opt.)
bool carryTheHelper(PersonDesktop& desk, const spine::SigningKey& key) {
  std::error_code ec;
  std::filesystem::copy_file(PELK_UPDATE_SWAP_TEST_KEY_PROGRAM, homeCopy() + "/bin/" + app::updates::kSwapHelperName,
                             std::filesystem::copy_options::overwrite_existing, ec);
  return desk.check(!ec && desk.run({"/bin/chmod", "-R", "a+rX", homeCopy()}) == 0 &&
                        spine::signCopy(homeCopy(), key, "1", "0.1").ok(),
                    "opt: the copy carries pelk-update-swap, built to check under the test key, is readable by all "
                    "and is signed as build 1");
}

// That copy made the administrator's: copied into /opt by root, and gone from the home, so the
// program runs from /opt.
bool installForTheAdministrator(PersonDesktop& desk) {
  std::error_code ec;
  struct stat st {};
  if (!desk.check(desk.run(administratorInstall()) == 0 && ::lstat(kSystemCopy, &st) == 0 && st.st_uid == 0 &&
                      ::access(kSystemCopy, W_OK) != 0 && ::access("/opt", W_OK) != 0,
                  "opt: the administrator installs the copy in /opt, root's, which the person cannot write"))
    return false;
  std::filesystem::remove_all(homeCopy(), ec);
  desk.first().installedAt(kSystemCopy);
  return desk.check(!ec && ::getuid() == spine::testing::kPersonUid && !std::filesystem::exists(homeCopy()),
                    "opt: the person, not the administrator, has no copy left in the home");
}

// Install now on the copy in /opt: the stages, pelk-update-swap run as root through pkexec, the
// relaunch from /opt, "Updated to 0.2", and the drive back with its file.
void administratorsCopyUpdated(PersonDesktop& desk) {
  AccessibleTree tree(desk.session());
  toTheSheet(desk, tree);
  const size_t installFrom = pressInstallNow(desk, tree, "opt: ");
  desk.need(spinFor([&] { return logged(desk, "relaunching from it now"); }, 180),
            "opt: the stages run and pelk-update-swap, run as root through pkexec, exchanges the checked copy with "
            "the one in /opt");
  {
    const std::string log = desk.programLog();
    size_t at = installFrom;
    for (const char* line : {"preparing to swap in 0.2", "quiesce: ok after ", "eject: ok after ",
                             "stopAgents: ok after ", "status: ready to swap",
                             "the checked copy is in place at /opt/pelkDrive; relaunching from it now"}) {
      const size_t found = log.find(line, at);
      desk.check(found != std::string::npos, std::string("opt: the stage line \"") + line + "\" comes in its turn");
      if (found != std::string::npos) at = found;
    }
  }
  desk.need(desk.first().followRelaunch(), "opt: the program starts again from the new copy in /opt");
  const std::string folder = platform::folder_of(kSystemCopy);
  const auto previous = platform::read_file(folder + "/" + app::updates::kPreviousCopyName + "/" + spine::kManifestName);
  desk.check(previous.ok() && previous->find("# build 1\n") != std::string::npos,
             "opt: the copy swapped out is kept beside it as /opt/pelkDrive.previous");
  const auto manifest = platform::read_file(std::string(kSystemCopy) + "/" + spine::kManifestName);
  struct stat program {};
  desk.check(manifest.ok() && manifest->find("# build 2\n") != std::string::npos &&
                 ::lstat((std::string(kSystemCopy) + "/bin/pelkDrive").c_str(), &program) == 0 && program.st_uid == 0,
             "opt: the copy in /opt is build 2, root's: the helper's own copy of the build, which the person cannot "
             "change");
  desk.check(!std::filesystem::exists(folder + "/" + app::updates::kStagedCopyName) &&
                 !std::filesystem::exists(g_places.home() + "/.local/share/pelkDrive/" + app::updates::kStagedCopyName),
             "opt: neither the root-owned copy nor the build staged in the support folder is left");
  desk.check(spinFor([&] { return logged(desk, "status: Updated to " + std::string(kNextVersion)); }, 180),
             "opt: the relaunched program says Updated to 0.2");
  desk.check(spinFor([&] { return spine::testing::driveMounted(g_places, kDriveID); }, 180),
             "opt: Work mounts again after the relaunch");
  const auto back = desk.readFromDrive(kDriveID, "Plan.txt");
  desk.check(back && *back == kSaved, "opt: Plan.txt reads back through the SMB server after the update");
  // As with a copy in the home, the agents stay stopped through the exchange and the relaunched
  // program hands its session over once the daemon answers again.
  const auto nothing = [](const std::string&) { return false; };
  desk.check(errorsOutsideTheStop(desk.programLog().substr(installFrom), "handed this Mac's session to the drives",
                                  nothing)
                 .empty(),
             "opt: the program's log has no error line from Install now on, the agents' stop aside");
}

// The administrator says no to the helper: pkexec refuses, the program puts the swap back and says
// why in pkexec's words, and the old build runs on from /opt with its drive.
void administratorSaysNo(PersonDesktop& desk) {
  AccessibleTree tree(desk.session());
  toTheSheet(desk, tree);
  const size_t installFrom = pressInstallNow(desk, tree, "opt-refused: ");
  const auto said = [&](const std::string& line) { return desk.programLog().find(line, installFrom) != std::string::npos; };
  desk.check(spinFor([&] {
               return said("status: Update didn't install (the administrator's permission could not be had (pkexec "
                           "exited 127: Error executing command as another user: Not authorized)). Your drives are "
                           "back as they were, and your files weren't touched.");
             }, 180),
             "opt-refused: the program says the update didn't install, in pkexec's words, and that the drives are back");
  desk.picture(g_places.work + "/pictures", "update-opt-refused");
  desk.check(!std::filesystem::exists(g_places.home() + "/.local/share/pelkDrive/" + app::updates::kStagedCopyName) &&
                 !std::filesystem::exists(std::string("/opt/") + app::updates::kStagedCopyName) &&
                 !std::filesystem::exists(std::string("/opt/") + app::updates::kPreviousCopyName),
             "opt-refused: the build that was not swapped in is removed, and nothing was put beside the copy in /opt");
  desk.check(spinFor([&] { return spine::testing::driveMounted(g_places, kDriveID); }, 180),
             "opt-refused: Work mounts again");
  const auto back = desk.readFromDrive(kDriveID, "Plan.txt");
  desk.check(back && *back == kSaved, "opt-refused: Plan.txt reads back through the SMB server");
  desk.check(!said("relaunching from it now"), "opt-refused: the program does not start again");
  const auto manifest = platform::read_file(std::string(kSystemCopy) + "/" + spine::kManifestName);
  desk.check(manifest.ok() && manifest->find("# build 1\n") != std::string::npos,
             "opt-refused: the copy in /opt is still build 1");
  const auto theRefusals = [](const std::string& line) {
    return line.find("the exchange did not happen: ") != std::string::npos;
  };
  desk.check(errorsOutsideTheStop(desk.programLog().substr(installFrom), kDrivesBack, theRefusals).empty(),
             "opt-refused: no error line from Install now on but the refusal's own, the agents' stop aside");
}

// The password prompt left open: polkit's own textual agent, on a terminal of its own, asks for the
// administrator's password for the program's pkexec, and nobody types it. After 120 s the program
// takes that as a no: the swap is put back and the old build runs on from /opt with its drive.
void promptLeftOpen(PersonDesktop& desk) {
  AccessibleTree tree(desk.session());
  toTheSheet(desk, tree);
  const auto program = processesHere(std::string(kSystemCopy) + "/bin/pelkDrive");
  desk.need(program.size() == 1, "opt-unanswered: the program runs from /opt");
  // The agent is registered for the program, pkexec's caller, once it closes the notice pipe.
  const std::string notice = g_places.work + "/agent-registered";
  const std::string said = g_places.work + "/agent.out";
  int keys[2] = {-1, -1};
  desk.need(::mkfifo(notice.c_str(), 0600) == 0 && ::pipe2(keys, O_CLOEXEC) == 0, "opt-unanswered: the agent's pipes");
  platform::Fd registered(::open(notice.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  platform::Fd terminal(::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  // Its terminal's keyboard is the pipe, held open and never written to.
  pid_t agent = desktop::testing::spawnTied(
      {"/usr/bin/script", "-qfec",
       // exec: a shell left waiting would hold the notice pipe open after the agent closed it.
       "exec /usr/bin/pkttyagent --process " + std::to_string(program.front()) + " --notify-fd 3 3>" + notice,
       "/dev/null"},
      {"PATH=/usr/bin:/bin", "HOME=" + g_places.home(), "SHELL=/bin/sh", "LANG=C.UTF-8"}, keys[0], terminal.get());
  ::close(keys[0]);
  platform::Fd keyboard(keys[1]);
  desk.need(agent > 0 && registered.valid() && spinFor([&] {
              pollfd p{registered.get(), POLLIN, 0};
              return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
            }),
            "opt-unanswered: polkit's textual agent is registered for the program, on a terminal of its own");
  const size_t installFrom = pressInstallNow(desk, tree, "opt-unanswered: ");
  const auto inLog = [&](const std::string& line) { return desk.programLog().find(line, installFrom) != std::string::npos; };
  desk.check(spinFor([&] {
               return platform::read_file(said).value_or("").find(
                          "Authentication is needed to run `/opt/pelkDrive/bin/pelk-update-swap") != std::string::npos;
             }, 180),
             "opt-unanswered: the agent asks for the administrator's password to run pelk-update-swap");
  desk.check(spinFor([&] {
               return inLog("status: Update didn't install (no administrator answered within 120 s). Your drives are "
                            "back as they were, and your files weren't touched.");
             }, 300),
             "opt-unanswered: after 120 s the program says no administrator answered, and that the drives are back");
  desk.check(!std::filesystem::exists(g_places.home() + "/.local/share/pelkDrive/" + app::updates::kStagedCopyName) &&
                 !std::filesystem::exists(std::string("/opt/") + app::updates::kStagedCopyName) &&
                 !std::filesystem::exists(std::string("/opt/") + app::updates::kPreviousCopyName),
             "opt-unanswered: the build that was not swapped in is removed, and nothing was put beside the copy in "
             "/opt");
  desk.check(spinFor([&] { return spine::testing::driveMounted(g_places, kDriveID); }, 180),
             "opt-unanswered: Work mounts again");
  const auto back = desk.readFromDrive(kDriveID, "Plan.txt");
  desk.check(back && *back == kSaved, "opt-unanswered: Plan.txt reads back through the SMB server");
  const auto manifest = platform::read_file(std::string(kSystemCopy) + "/" + spine::kManifestName);
  desk.check(!inLog("relaunching from it now") && manifest.ok() && manifest->find("# build 1\n") != std::string::npos,
             "opt-unanswered: the program does not start again, and the copy in /opt is still build 1");
  const auto theRefusals = [](const std::string& line) {
    return line.find("the exchange did not happen: ") != std::string::npos;
  };
  desk.check(errorsOutsideTheStop(desk.programLog().substr(installFrom), kDrivesBack, theRefusals).empty(),
             "opt-unanswered: no error line from Install now on but the refusal's own, the agents' stop aside");
  desktop::testing::endTied(agent);
  ::unlink(notice.c_str());
}

// The desktop of the three cases of /opt, as the person the namespace's root half handed it to.
void theAdministratorsCopy() {
  PersonDesktop desk(g_steps, g_places);
  if (!desk.ready()) return;
  const auto key = testKey();
  if (!desk.check(key.has_value(), "the test key reads")) return;
  app::updates::testing::LoopbackFeed feed;
  if (!installTestKeyCopy(desk, *key, feed.url("/feed.json")) || !carryTheHelper(desk, *key) ||
      !offerNextBuild(desk, feed, *key) || !installForTheAdministrator(desk))
    return;
  if (desk.startProgram()) {
    try {
      if (g_helperAnswer == HelperAnswer::yes) administratorsCopyUpdated(desk);
      else if (g_helperAnswer == HelperAnswer::no) administratorSaysNo(desk);
      else promptLeftOpen(desk);
    } catch (const spine::testing::Stopped&) {
      desk.first().noteLogs("");
    }
  }
  desk.quitProgram();
}

// ---- The agents taken over by a second copy ----

// The administrator's copy for everyone on the computer, laid here in the scenario's own mount
// namespace: the second copy, the person's own in ~/.local/opt/pelkDrive being the first.
constexpr const char* kSecondCopy = "/opt/pelkDrive";
const std::string kTakenOver = "the plan, saved while the first copy ran\n";

// A process of this desktop whose program is, or was before its file went, `program`; -1 when none runs.
pid_t runningFrom(const std::string& program) {
  // A program whose file went since it started (its copy moved away) reads " (deleted)" after it.
  for (const auto& p : spine::testing::programsHere())
    if (p.program == program || p.program == program + " (deleted)") return p.pid;
  return -1;
}

// Both agents run from the copy whose programs are in `bin`.
bool agentsRunFrom(const std::string& bin) {
  return runningFrom(bin + "/pelkos-daemon") > 0 && runningFrom(bin + "/pelkos-smb") > 0;
}

// The programs of this desktop's agents that run, for a check line: "(pid) program" each.
std::string agentPrograms() {
  std::string out;
  for (const auto& p : spine::testing::programsHere())
    if (p.program.find("/pelkos-daemon") != std::string::npos || p.program.find("/pelkos-smb") != std::string::npos)
      out += " (" + std::to_string(p.pid) + ") " + p.program;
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
  // measured again (the disk picker for new drives enabled again, which it is not while the page
  // measures) and without the notice, the engine judged is this copy's. (Free up space is no mark
  // of it: it shows only while the limit is held below what the disk allows.)
  const auto measured = [&] {
    const auto picker = tree.named(kProgramName, QStringLiteral("New drives keep their files on"));
    return picker && picker->enabled;
  };
  desk.check(spinFor([&] { return !PersonDesktop::shows(tree, another) && measured(); }),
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
  // that ask the daemon find it gone, until the drive is back. The rest holds no error.
  const std::string found = moved ? "the engine runs from " + firstBin + "/pelkos-daemon"
                                  : "another copy's engine is answering: " + firstBin + "/pelkos-daemon";
  const auto itsWordOnTheEngine = [&](const std::string& line) { return line.find(found) != std::string::npos; };
  desk.check(errorsOutsideTheStop(desk.programLog().substr(secondFrom), kDrivesBack, itsWordOnTheEngine).empty(),
             flow + "no error line from the second copy but its word on the engine it found, the agents' stop aside");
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
  const bool administrators = verb == "opt" || verb == "opt-refused" || verb == "opt-unanswered";
  const bool secondCopy = verb == "takeover" || verb == "reconnect";
  if (verb != "held" && verb != "refused" && !administrators && !secondCopy) verb = "update";
  spine::testing::ScenarioProgram program{"pelk-update-scenario", verb,
                                          {{kDriveID, "Work", "work", 'w'}}, {}, [verb, secondCopy] {
                                            if (secondCopy) secondCopyDesktop(verb == "reconnect");
                                            else theDesktop(verb);
                                          }};
  if (administrators) {
    g_helperAnswer = verb == "opt" ? HelperAnswer::yes : verb == "opt-refused" ? HelperAnswer::no : HelperAnswer::password;
    program.flow = theAdministratorsCopy;
    const spine::testing::AsPerson administrator{layAdministrator, takeAwayAdministrator};
    return spine::testing::runScenarioProgram(argc, argv, program, g_places, g_report, g_steps, &administrator);
  }
  return spine::testing::runScenarioProgram(argc, argv, program, g_places, g_report, g_steps);
}
