// pelk-finder-scenario: the file manager's badges through the application's own program, the
// whole way, with the real file manager.
//   pelk-finder-scenario --namespace files WORK   (as root, in a fresh network and mount namespace)
// lays a home with one drive under WORK and runs itself under dbus-run-session:
//   pelk-finder-scenario --scenario files WORK
// which starts a person's desktop (app/spine/testing/person_desktop.h) without its file manager
// stand-in, so the real file manager holds the bus name the program asks. The administrator's
// file-manager install step runs over the installed copy, its writes (the module in the file
// manager's folder, the emblems in hicolor, the file naming pelk-finder in /etc) landing in overlays
// of this mount namespace only, so nothing reaches the machine. The person signs in, mounts the
// drive from the tray, the file manager starts on the session and Open in Files is pressed: the drive's
// files must carry their emblems (the module's debug lines, pelk-finder badging them from the real
// daemon) and follow their uploads to the end, a file put on the drive while it is shown must get
// its emblem, a file a second computer B puts on the same drive must get its emblem within the poll
// and be listed with it once the folder is reloaded, the tray must show no extension notice, and
// nothing may be logged as an error. Pictures of the screen are kept in the build's files-person folder for a person to look at. Every
// wait is bounded and ends once its condition holds.
//   pelk-finder-scenario --namespace menu WORK
// is the file manager's PELK DRIVE menu on the same desktop, the machine's trust file naming the
// installed pelkDrive as the copy's trust step names it: a file kept offline from the menu is made
// online only from it, pelkDrive asks first and its yes (pressed through the accessibility bus)
// frees it, ending in the notice "Report.pdf is online only" at the notification server and the
// file's cloud emblem; Versions… on a file saved twice opens pelkDrive's versions sheet on it.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/testing/person_desktop.h"
#include "platform/desktop/mounted_shares.h"
#include "platform/desktop/mounter.h"
#include "platform/files.h"
#include "testing/child_program.h"
#include "testing/trust_lines.h"

namespace {

using namespace pelk;
using spine::testing::AccessibleTree;
using spine::testing::Computer;
using spine::testing::PersonDesktop;
using spine::testing::ProgramTray;
using spine::testing::spinFor;

constexpr const char* kDriveID = "01hzx3q9k7abcdefghjkmnpqrs";
constexpr const char* kDriveName = "Work";
constexpr const char* kOrg = "org-acme";
const QString kProgramName = spine::testing::kProgramName;

spine::testing::DesktopPlaces g_places;
std::ofstream g_report;
mounting::testing::ScenarioReport g_steps(g_report);

std::string mountPointOf(const Computer& c) { return c.places().runtime() + "/pelk/" + kDriveID; }
std::string mountPoint() { return g_places.runtime() + "/pelk/" + kDriveID; }

// The desktop's FUSE folder of the computer's mounted share, where its mount point leads.
std::optional<std::string> shareOf(const spine::testing::DesktopPlaces& places) {
  std::vector<std::string> shared;
  for (const auto& s : desktop::mountedShares()) shared.push_back(s.path);
  const auto target = desktop::shareBehindLinks(places.runtime() + "/pelk/" + kDriveID, shared);
  if (!target || !target->starts_with(places.runtime() + "/gvfs/smb-share:")) return std::nullopt;
  return target;
}

bool mountedHere() { return shareOf(g_places).has_value(); }

// The second computer, once it joined.
Computer* g_other = nullptr;

// Drives tab, then Mount Work until the drive is mounted on `c`: a press before the SMB server
// serves the share is refused for now, and the person presses again.
void mountWork(PersonDesktop& desk, Computer& c, ProgramTray& tray, const std::string& who) {
  const QString work = QString::fromUtf8(kDriveName);
  auto mounted = [&] { return shareOf(c.places()).has_value(); };
  desk.need(tray.press([](const QString& n) { return n == "Drives" || n.startsWith("Drives,"); }),
            "the Drives tab is pressed on " + who);
  desk.need(tray.waitFor([&](const QString& n) { return n.startsWith(work + ", "); }).has_value(),
            "the Drives tab lists the drive Work on " + who);
  desk.need(tray.pressNamed("Mount " + work), "its Mount is pressed on " + who);
  desk.need(spinFor([&] {
              if (mounted()) return true;
              if (spinFor(mounted, 10)) return true;
              if (const auto mount = tray.tree.named(kProgramName, "Mount " + work); mount && mount->enabled)
                (void)tray.tree.press(*mount);
              return false;
            }),
            "the drive is mounted on " + who + " at " + mountPointOf(c));
}

// The file manager, once started.
pid_t g_files = -1;

std::string fileManagerLog() { return g_places.work + "/file-manager.log"; }

// The folders the install step writes into, each under an overlay of this namespace.
const std::vector<std::string>& systemFolders() {
  static const std::vector<std::string> folders{PELK_NAUTILUS_EXTENSION_DIR, PELK_SYSTEM_HICOLOR, "/etc"};
  return folders;
}

bool overlaySystemFolders(PersonDesktop& desk) {
  int n = 0;
  for (const std::string& folder : systemFolders()) {
    const std::string base = g_places.work + "/overlay-" + std::to_string(n++);
    const std::string upper = base + "/upper", scratch = base + "/work";
    for (const std::string& d : {base, upper, scratch}) ::mkdir(d.c_str(), 0755);
    const std::string options = "lowerdir=" + folder + ",upperdir=" + upper + ",workdir=" + scratch;
    if (!desk.check(::mount("overlay", folder.c_str(), "overlay", 0, options.c_str()) == 0,
                    folder + " takes this namespace's writes only"))
      return false;
  }
  return true;
}

void unmountSystemFolders() {
  for (const std::string& folder : systemFolders()) ::umount2(folder.c_str(), MNT_DETACH);
}

// The file manager as the desktop runs it on the person's session, its module's debug lines kept.
pid_t startFileManager(PersonDesktop& desk) {
  std::vector<std::string> env = desk.env();
  env.push_back("G_MESSAGES_DEBUG=pelkDrive");
  env.push_back("GSETTINGS_BACKEND=memory");
  // The X server here has no graphics card, so the file manager's GL renderer draws through a
  // software rasteriser: on two cores kept busy by other work its first window did not come within
  // a minute. Its cairo renderer draws the same window in a few seconds there.
  env.push_back("GSK_RENDERER=cairo");
  const pid_t pid = pelk::testing::spawn_program(
      {"/bin/sh", "-c", "exec /usr/bin/nautilus --gapplication-service >'" + fileManagerLog() + "' 2>&1"}, env,
      g_places.home());
  return pid;
}

// The module's line for an emblem set on a file of the drive named `name`: the identifier.
std::optional<std::string> emblemOf(const std::string& name) {
  const std::string log = platform::read_file(fileManagerLog()).value_or("");
  std::optional<std::string> last;
  size_t at = 0;
  while ((at = log.find("emblem pelk-", at)) != std::string::npos) {
    const size_t end = log.find('\n', at);
    const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at += line.size();
    const size_t on = line.find(" on ");
    if (on != std::string::npos && line.ends_with("/" + name) && line.find(kDriveID) != std::string::npos)
      last = line.substr(std::string("emblem ").size(), on - std::string("emblem ").size());
  }
  return last;
}

// Whether the file manager has shown the file of the drive named `name` (the module's line for an
// item it is first asked about).
bool fileManagerShows(const std::string& name) {
  const std::string log = platform::read_file(fileManagerLog()).value_or("");
  size_t at = 0;
  while ((at = log.find("the file manager shows ", at)) != std::string::npos) {
    const size_t end = log.find('\n', at);
    const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at += line.size();
    if (line.ends_with("/" + name) && line.find(kDriveID) != std::string::npos) return true;
  }
  return false;
}

// The window draws an emblem the module gave it a moment after the module's line, so the picture
// waits that moment; it is for a person, not a condition.
void picture(PersonDesktop& desk, const std::string& name) {
  (void)spinFor([] { return false; }, 2);
  desk.picture(PELK_PICTURES_DIR, name);
}

void flow(PersonDesktop& desk) {
  AccessibleTree tree(desk.session());
  desk.need(tree.connected(), "the accessibility bus answers " + tree.why().toStdString());
  ProgramTray tray = desk.tray(tree);
  desk.signIn(tray);

  const QString work = QString::fromUtf8(kDriveName);
  desk.need(tray.press([](const QString& n) { return n == "Drives" || n.startsWith("Drives,"); }),
            "the Drives tab is pressed");
  desk.need(tray.waitFor([&](const QString& n) { return n.startsWith(work + ", "); }).has_value(),
            "the Drives tab lists the drive Work");
  desk.need(tray.pressNamed("Mount " + work), "its Mount is pressed");
  desk.need(spinFor([&] {
              if (mountedHere()) return true;
              if (spinFor(mountedHere, 10)) return true;
              if (const auto mount = tree.named(kProgramName, "Mount " + work); mount && mount->enabled)
                (void)tree.press(*mount);
              return false;
            }),
            "the drive is mounted at " + mountPoint());
  // The daemon serves nothing until its first index walk is done, so an early write is written again.
  const std::string notes = mountPoint() + "/notes.txt";
  desk.need(spinFor([&] { return platform::replace_file(notes, "first line\n", 0644).ok(); }),
            "notes.txt is written on the drive");

  const auto row = tray.waitFor([&](const QString& n) { return n.startsWith(work + ", "); });
  const auto middle = row ? tree.middle(*row) : std::nullopt;
  desk.need(middle && desk.run({"/usr/bin/xdotool", "mousemove", std::to_string(middle->first),
                                std::to_string(middle->second)}) == 0,
            "the pointer moves over the drive's row");
  // A file manager serving on the bus with no window ends itself after a few idle seconds, so it is
  // started just before the person asks for it, as the desktop would start it on that ask.
  g_files = startFileManager(desk);
  desk.need(g_files > 0 && desk.run({"/usr/bin/gdbus", "wait", "--session", "--timeout",
                                     std::to_string(spine::testing::kWaitS), "org.freedesktop.FileManager1"}) == 0,
            "the file manager serves on the session bus");
  desk.need(tray.pressNamed("Open " + work + " in Files"), "its Open in Files is pressed");
  desk.need(spinFor([] { return emblemOf("notes.txt").has_value(); }),
            "the file manager shows notes.txt with an emblem from pelk-finder");
  g_report << "   notes.txt: " << emblemOf("notes.txt").value_or("") << "\n";
  // Once its upload is done at the store, the poll brings the file's settled badge.
  desk.check(spinFor([] { return !emblemOf("notes.txt").value_or("pelk-uploading").starts_with("pelk-uploading"); }),
             "notes.txt's emblem follows its upload to the end");
  g_report << "   notes.txt: " << emblemOf("notes.txt").value_or("") << "\n";
  picture(desk, "shown");

  // A file put on the drive while its folder is shown gets its emblem too.
  const std::string plan = mountPoint() + "/plan.txt";
  desk.need(platform::replace_file(plan, "second file\n", 0644).ok(), "plan.txt is put on the drive");
  desk.check(spinFor([] { return emblemOf("plan.txt").has_value(); }),
             "plan.txt appears in the file manager with its emblem");
  g_report << "   plan.txt: " << emblemOf("plan.txt").value_or("") << "\n";
  picture(desk, "added");
  desk.check(spinFor([] { return !emblemOf("plan.txt").value_or("pelk-uploading").starts_with("pelk-uploading"); }),
             "plan.txt's emblem follows its upload to the end");
  g_report << "   plan.txt: " << emblemOf("plan.txt").value_or("") << "\n";
  picture(desk, "settled");

  // A colleague's computer on the same drive puts a file; this computer's daemon takes it from the
  // drive's heads, and the shown folder gives it its emblem at the poll, with nobody here touching it.
  Computer& b = desk.addComputer("b");
  g_other = &b;
  desk.need(b.ready(), "a second computer B joins the desktop");
  AccessibleTree treeB(b.session());
  desk.need(treeB.connected(), "B's accessibility bus answers " + treeB.why().toStdString());
  desk.need(b.startProgram(), "B's program starts");
  ProgramTray trayB = desk.tray(b, treeB);
  const std::string deviceB = desk.enrol(b, trayB);
  desk.gateway().approve_device(deviceB, kOrg);
  desk.waitSignedIn(trayB, deviceB);
  mountWork(desk, b, trayB, "B");
  const std::string fromB = mountPointOf(b) + "/from-b.txt";
  desk.need(spinFor([&] { return platform::replace_file(fromB, "put on B\n", 0644).ok(); }),
            "B puts from-b.txt on the drive");
  desk.check(spinFor([] { return emblemOf("from-b.txt").has_value(); }),
             "from-b.txt, put by B, gets its emblem from pelk-finder's poll of the shown folder");
  g_report << "   from-b.txt: " << emblemOf("from-b.txt").value_or("") << "\n";
  // The mount tells the file manager of no change it did not make itself, so its window lists B's
  // file once the person reloads the folder, with the emblem the module already holds.
  picture(desk, "from-other");
  desk.check(desk.run({"/usr/bin/xdotool", "search", "--onlyvisible", "--class", "org.gnome.Nautilus", "windowfocus",
                       "--sync", "key", "--clearmodifiers", "F5"}) == 0,
             "F5 is pressed in the file manager's window");
  desk.check(spinFor([] { return fileManagerShows("from-b.txt"); }),
             "reloaded, the file manager lists from-b.txt, put by B");
  picture(desk, "from-other-reloaded");

  // The module is in place, so the tray has no extension notice to give.
  desk.need(tray.show(), "the tray shows");
  desk.check(!tree.named(kProgramName, QString::fromUtf8("Turn On…")).has_value(),
             "the tray shows no extension notice");
  const std::string log = platform::read_file(fileManagerLog()).value_or("");
  desk.check(log.find("pelk-finder error") == std::string::npos && log.find("pelkDrive-WARNING") == std::string::npos &&
                 log.find("pelkDrive-CRITICAL") == std::string::npos &&
                 log.find("AddressSanitizer") == std::string::npos,
             "the module and pelk-finder log no error");
}

// The desktop with the real file manager and the module installed as the administrator installs
// it, `body` run on it, then everything ended and unmounted. With `trustTheCopy` the machine's trust
// file (in this namespace's /etc) lists the installed copy's pelkDrive, as the copy's trust step
// writes it, so pelk-finder has an application to hand links to and to take a yes from.
void withFileManager(const std::function<void(PersonDesktop&)>& body, bool trustTheCopy) {
  PersonDesktop desk(g_steps, g_places, /*fileManagerStandIn=*/false);
  if (!desk.ready()) return;
  const std::string copy = g_places.home() + "/.local/opt/pelkDrive";
  if (!overlaySystemFolders(desk)) {
    unmountSystemFolders();
    return;
  }
  const std::vector<std::string> install{PELK_CMAKE,    "--install",      PELK_BUILD_DIR,
                                         "--component", "file-manager", "--prefix", copy};
  const bool installed =
      desk.check(desk.run(install) == 0, "the file manager's install step runs over the installed copy") &&
      desk.check(platform::read_file("/etc/pelkDrive/finder-program").value_or("") == copy + "/bin/pelk-finder\n",
                 "the installed module is told the copy's pelk-finder");
  // Only the application's line: with the daemon unlisted it holds no peer to the file, as before.
  const bool trusted =
      !trustTheCopy ||
      desk.check(pelk::testing::putTrustLines(
                     "/etc/pelkDrive/trust", [](const std::string&) { return false; },
                     {pelk::testing::trustLine("com.omberlux.pelkos", copy + "/bin/pelkDrive")}),
                 "the trust file names the installed copy's pelkDrive");
  if (installed && trusted && desk.startProgram()) {
    try {
      body(desk);
    } catch (const spine::testing::Stopped&) {
    }
  }
  desk.quitProgram();
  if (g_files > 0) {
    const pid_t files = g_files;
    ::kill(files, SIGTERM);
    int status = -1;
    if (!desk.check(spinFor([&] { return ::waitpid(files, &status, WNOHANG) == files; }, 30),
                    "the file manager quits")) {
      ::kill(files, SIGKILL);
      ::waitpid(files, nullptr, 0);
    }
  }
  if (g_steps.failed()) {
    const std::string log = platform::read_file(fileManagerLog()).value_or("");
    g_steps.note("   the file manager said:\n" + log.substr(log.size() > 20000 ? log.size() - 20000 : 0));
  }
  if (mountedHere())
    desk.check(desktop::Mounter::forThisMachine().unmount(mountPoint()).status == 0, "the drive unmounts");
  // The second computer's mount is held by the SMB client of its own session, so it is ended there.
  if (g_other != nullptr) {
    g_other->quitProgram();
    if (const auto share = shareOf(g_other->places())) {
      std::vector<std::string> argv{"/usr/bin/env"};
      argv.insert(argv.end(), g_other->env().begin(), g_other->env().end());
      argv.insert(argv.end(), {"/usr/bin/gio", "mount", "-u", *share});
      desk.check(desk.run(argv) == 0, "the drive unmounts on B");
    }
  }
  unmountSystemFolders();
}


void theFiles() { withFileManager(flow, /*trustTheCopy=*/false); }

// ---- The PELK DRIVE menu ----

// GTK names the file manager on the accessibility bus by its application's name.
QString fileManagerOnBus(const AccessibleTree& tree) {
  for (const char* name : {"org.gnome.Nautilus", "nautilus", "Files"}) {
    if (!tree.shown(QString::fromUtf8(name)).empty()) return QString::fromUtf8(name);
  }
  return {};
}

bool pointer(PersonDesktop& desk, std::pair<int, int> at, std::vector<std::string> then) {
  std::vector<std::string> argv{"/usr/bin/xdotool", "mousemove", std::to_string(at.first), std::to_string(at.second)};
  argv.insert(argv.end(), then.begin(), then.end());
  return desk.run(argv) == 0;
}

// The file manager's item that `matches` pressed as a person does, with its own action when it
// offers one, otherwise a click on its middle; false when none shows within the wait.
bool pressInFileManager(PersonDesktop& desk, const AccessibleTree& tree, const std::function<bool(const QString&)>& matches,
                        int seconds = 20) {
  std::optional<AccessibleTree::Node> node;
  if (!spinFor(
          [&] {
            const QString app = fileManagerOnBus(tree);
            node = app.isEmpty() ? std::nullopt : tree.find(app, matches);
            return node.has_value();
          },
          seconds))
    return false;
  for (const char* action : {"click", "activate", "press"}) {
    if (tree.act(*node, QString::fromUtf8(action))) {
      g_report << "   " << node->name.toStdString() << ": its " << action << " action\n";
      return true;
    }
  }
  const auto middle = tree.middle(*node);
  if (middle) g_report << "   " << node->name.toStdString() << ": clicked at " << middle->first << "," << middle->second << "\n";
  return middle && pointer(desk, *middle, {"click", "1"});
}

// The file named `name` selected in the shown folder, its context menu opened with the pointer,
// PELK DRIVE's submenu opened and the entry that `entry` matches chosen.
bool fromFileManagerMenu(PersonDesktop& desk, const AccessibleTree& tree, const QString& name,
                         const std::function<bool(const QString&)>& entry, const std::string& shots) {
  (void)desk.run({"/usr/bin/xdotool", "key", "Escape"});
  std::optional<std::pair<int, int>> at;
  // What the file manager showed instead, for the report.
  const auto showed = [&](const std::string& what) {
    std::string names;
    for (const auto& n : tree.shown(fileManagerOnBus(tree))) {
      if (!n.name.isEmpty()) names += " [" + n.name.toStdString() + "]";
    }
    g_report << "   " << what << "; the file manager (" << fileManagerOnBus(tree).toStdString() << ") showed:" << names
             << "\n";
    return false;
  };
  const bool found = spinFor([&] {
    const QString app = fileManagerOnBus(tree);
    const auto file = app.isEmpty() ? std::nullopt : tree.named(app, name);
    at = file ? tree.middle(*file) : std::nullopt;
    return at.has_value();
  });
  if (!found) return showed("no " + name.toStdString() + " with a place on the screen");
  // The file manager asks for a selection's entries when the selection changes and keeps them
  // while it stays, so the file is let go and taken again (ctrl and a click, then a click), as a
  // person clicks about: the first ask is answered from what pelk-finder last knew and refreshes
  // it, the second then has the file as it is now.
  if (!pointer(desk, *at, {"click", "1", "keydown", "ctrl", "click", "1", "keyup", "ctrl"})) return false;
  (void)spinFor([&] { return !tree.named(fileManagerOnBus(tree), QString::fromUtf8("\u201c") + name + QString::fromUtf8("\u201d selected")).has_value(); }, 5);
  if (!pointer(desk, *at, {"click", "1"})) return false;
  // A right click that comes while the file manager still takes the last press opens no menu, so
  // the person right-clicks again until the menu shows.
  const auto menuShown = [&] { return tree.named(fileManagerOnBus(tree), QStringLiteral("PELK DRIVE")).has_value(); };
  (void)spinFor([&] { return pointer(desk, *at, {"click", "3"}) && spinFor(menuShown, 5); });
  const bool opened = pressInFileManager(desk, tree, [](const QString& n) { return n == "PELK DRIVE"; });
  // The submenu slides in over the menu: the picture waits for its last entry to stand still.
  if (opened) {
    desk.pictureWhenStill(tree, fileManagerOnBus(tree), QString::fromUtf8("Versions\u2026"), PELK_PICTURES_DIR, shots);
  } else {
    desk.picture(PELK_PICTURES_DIR, shots);
  }
  if (!opened) return showed("no PELK DRIVE after a right click at " + std::to_string(at->first) + "," + std::to_string(at->second));
  if (!pressInFileManager(desk, tree, entry, 5)) return showed("PELK DRIVE opened, no entry");
  return true;
}

// fromFileManagerMenu, tried again while the menu offers other entries, at most three times.
// The file manager keeps a selection's entries until the selection changes, and pelk-finder, busy
// past the menu's budget, offers its actions without figures; the folder reloaded (F5) asks anew.
bool chooseFromMenu(PersonDesktop& desk, const AccessibleTree& tree, const QString& name,
                    const std::function<bool(const QString&)>& entry, const std::string& shots) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0) {
      (void)desk.run({"/usr/bin/xdotool", "key", "Escape"});
      (void)desk.run({"/usr/bin/xdotool", "search", "--onlyvisible", "--class", "org.gnome.Nautilus", "windowfocus",
                      "--sync", "key", "--clearmodifiers", "F5"});
      g_report << "   the folder is reloaded\n";
    }
    if (fromFileManagerMenu(desk, tree, name, entry, shots)) return true;
  }
  return false;
}

// What the desktop's notification server holds: its shown notices closed into its history, which
// it then lists.
std::string noticesAtServer(PersonDesktop& desk) {
  const std::string out = g_places.work + "/notices.json";
  std::vector<std::string> argv{"/usr/bin/env"};
  argv.insert(argv.end(), desk.env().begin(), desk.env().end());
  argv.insert(argv.end(), {"/bin/sh", "-c", "dunstctl close-all; dunstctl history >'" + out + "'"});
  if (desk.run(argv) != 0) return {};
  return platform::read_file(out).value_or("");
}

// pelk-finder's notice lines ("notify: TITLE: BODY"), in order.
std::vector<std::string> finderNotices() {
  std::vector<std::string> out;
  const std::string log = platform::read_file(fileManagerLog()).value_or("");
  size_t at = 0;
  while ((at = log.find("pelk-finder: notify: ", at)) != std::string::npos) {
    at += std::string("pelk-finder: notify: ").size();
    const size_t end = log.find('\n', at);
    out.push_back(log.substr(at, end == std::string::npos ? std::string::npos : end - at));
  }
  return out;
}

void menuFlow(PersonDesktop& desk) {
  AccessibleTree tree(desk.session());
  desk.need(tree.connected(), "the accessibility bus answers " + tree.why().toStdString());
  ProgramTray tray = desk.tray(tree);
  desk.signIn(tray);
  const QString work = QString::fromUtf8(kDriveName);
  desk.need(tray.press([](const QString& n) { return n == "Drives" || n.startsWith("Drives,"); }),
            "the Drives tab is pressed");
  desk.need(tray.waitFor([&](const QString& n) { return n.startsWith(work + ", "); }).has_value(),
            "the Drives tab lists the drive Work");
  desk.need(tray.pressNamed("Mount " + work), "its Mount is pressed");
  desk.need(spinFor([&] {
              if (mountedHere()) return true;
              if (spinFor(mountedHere, 10)) return true;
              if (const auto mount = tree.named(kProgramName, "Mount " + work); mount && mount->enabled)
                (void)tree.press(*mount);
              return false;
            }),
            "the drive is mounted at " + mountPoint());
  // What the program says while its agents start, before the drive is served, is not this flow's.
  const size_t mountedFrom = desk.programLog().size();
  // The daemon serves nothing until its first index walk is done, so an early write is written again.
  const std::string report = mountPoint() + "/Report.pdf";
  desk.need(spinFor([&] { return platform::replace_file(report, "the quarter's report\n", 0644).ok(); }),
            "Report.pdf is written on the drive");
  const std::string notes = mountPoint() + "/notes.txt";
  desk.need(platform::replace_file(notes, "first line\n", 0644).ok(), "notes.txt is written on the drive");

  // The row's Open in Files shows under the pointer.
  const auto row = tray.waitFor([&](const QString& n) { return n.startsWith(work + ", "); });
  const auto middle = row ? tree.middle(*row) : std::nullopt;
  desk.need(middle && pointer(desk, *middle, {}), "the pointer moves over the drive's row");
  g_files = startFileManager(desk);
  desk.need(g_files > 0 && desk.run({"/usr/bin/gdbus", "wait", "--session", "--timeout",
                                     std::to_string(spine::testing::kWaitS), "org.freedesktop.FileManager1"}) == 0,
            "the file manager serves on the session bus");
  desk.need(tray.pressNamed("Open " + work + " in Files"), "its Open in Files is pressed");
  const auto settled = [](const std::string& name) {
    return [name] {
      const auto emblem = emblemOf(name);
      return emblem && !emblem->starts_with("pelk-uploading");
    };
  };
  desk.need(spinFor(settled("Report.pdf")) && spinFor(settled("notes.txt")),
            "the file manager shows Report.pdf and notes.txt uploaded");
  // Saved a second time, as an editor saves: the first text is kept as a version. Its upload is
  // long done by the time its versions are asked for below, where its settled emblem is awaited.
  desk.need(platform::replace_file(notes, "second line, saved again\n", 0644).ok(), "notes.txt is saved again");

  // Kept offline from the menu first, so there is a kept copy to make online only.
  const QString pdf = QStringLiteral("Report.pdf");
  desk.need(chooseFromMenu(desk, tree, pdf, [](const QString& n) { return n.startsWith("Keep offline"); },
                                "keep-offline-menu"),
            "Keep offline is chosen in Report.pdf's PELK DRIVE menu");
  desk.need(spinFor([] { return emblemOf("Report.pdf") == "pelk-pinned"; }), "Report.pdf's emblem says kept offline");

  // Make Online Only asks in pelkDrive, and its yes frees the file. A file just kept offline is
  // part of a record the daemon publishes with its next batch and keeps its blocks until then, so
  // a run that freed nothing is tried again, as a person would.
  bool freed = false;
  for (int attempt = 0; attempt < 6 && !freed; ++attempt) {
    const size_t before = finderNotices().size();
    desk.need(chooseFromMenu(desk, tree, pdf, [](const QString& n) { return n.startsWith("Make Online Only"); },
                                  "online-only-menu"),
              "Make Online Only is chosen in Report.pdf's PELK DRIVE menu");
    const QString question = QStringLiteral("Make Report.pdf online only?");
    desk.needShown(tree, spinFor([&] { return PersonDesktop::shows(tree, question); }),
                   "pelkDrive asks \"Make Report.pdf online only?\"");
    desk.picture(PELK_PICTURES_DIR, "question");
    desk.needShown(tree, spinFor([&] { return PersonDesktop::pressAfter(tree, question, "Make Online Only"); }),
                   "its Make Online Only is pressed");
    std::string outcome;
    desk.need(spinFor([&] {
                const auto lines = finderNotices();
                for (size_t i = before; i < lines.size(); ++i) {
                  if (!lines[i].starts_with("Still ")) outcome = lines[i];
                }
                return !outcome.empty();
              }),
              "the run ends in a notice");
    g_report << "   notice: " << outcome << "\n";
    freed = outcome.starts_with("Report.pdf is online only");
  }
  desk.need(freed, "the notice says Report.pdf is online only");
  desk.check(spinFor([&] { return noticesAtServer(desk).find("Report.pdf is online only") != std::string::npos; }),
             "the notification server shows \"Report.pdf is online only\"");
  desk.check(spinFor([] { return emblemOf("Report.pdf") == "pelk-cloud"; }), "Report.pdf's emblem is pelk-cloud");
  picture(desk, "online-only");

  // Versions… opens pelkDrive's window on the file saved twice, its earlier save listed.
  desk.need(spinFor(settled("notes.txt")), "notes.txt's second save is uploaded");
  desk.need(chooseFromMenu(desk, tree, QStringLiteral("notes.txt"),
                                [](const QString& n) { return n == QString::fromUtf8("Versions\u2026"); },
                                "versions-menu"),
            "Versions… is chosen in notes.txt's PELK DRIVE menu");
  desk.needShown(tree,
                 spinFor([&] {
                   return tree.find(kProgramName, [](const QString& n) { return n.contains(", 11 bytes"); })
                       .has_value();
                 }),
                 "pelkDrive's versions sheet lists notes.txt's first save of 11 bytes");
  desk.picture(PELK_PICTURES_DIR, "versions");

  const std::string log = platform::read_file(fileManagerLog()).value_or("");
  desk.check(log.find("pelk-finder error") == std::string::npos && log.find("pelkDrive-WARNING") == std::string::npos &&
                 log.find("pelkDrive-CRITICAL") == std::string::npos,
             "the module and pelk-finder log no error");
  const auto errors = spine::testing::programErrorLines(desk.programLog().substr(mountedFrom));
  for (const std::string& line : errors) g_report << "   " << line << "\n";
  desk.check(errors.empty(), "pelkDrive logs no error from the drive's mount on");
}

void theMenu() { withFileManager(menuFlow, /*trustTheCopy=*/true); }

}  // namespace

int main(int argc, char** argv) {
  spine::testing::ScenarioProgram files{"pelk-finder-scenario", "files", {{kDriveID, kDriveName, "work", 'w'}}, {},
                                        theFiles};
  files.computers = [](const spine::testing::DesktopPlaces& first) {
    return std::vector<spine::testing::DesktopPlaces>{first.other("b")};
  };
  const spine::testing::ScenarioProgram menu{"pelk-finder-scenario", "menu", {{kDriveID, kDriveName, "work", 'w'}}, {},
                                             theMenu};
  const bool askedForMenu = argc == 4 && std::string(argv[2]) == menu.verb;
  return spine::testing::runScenarioProgram(argc, argv, askedForMenu ? menu : files, g_places, g_report, g_steps);
}
