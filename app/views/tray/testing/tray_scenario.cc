// pelk-tray-scenario: the application's own program used through its tray as a person would, the
// whole way, in namespaces of its own.
//   pelk-tray-scenario --namespace tray WORK   (as root, in a fresh network and mount namespace)
// brings the loopback interface up, lays out a home with one drive under
// WORK, then runs itself under dbus-run-session (a session bus with the desktop's services, the
// SMB client's and the accessibility bus among them):
//   pelk-tray-scenario --scenario tray WORK
// which starts a person's desktop (app/spine/testing/person_desktop.h: an X server, the session's
// keyring, a notification server, a StatusNotifierWatcher, the gateway stand-in on loopback, and
// the program installed in ~/.local/opt/pelkDrive with the agent supervisor, the built daemon and
// SMB server and their units, and a file manager stand-in on its bus). Then, through the tray's
// accessible tree only (the buttons pressed by their accessible names, as a screen reader's user
// presses them): signed out, the tray shows the sign-in panel; Sign in opens the browser, which the
// scenario plays at the stand-in, and the link comes back through a second start of the program;
// once the gateway approves the device the panel goes; the Drives tab lists the drive, Mount mounts
// it and Open in Files hands its folder to the file manager; a file deleted on the drive shows in
// the Trash tab, and Restore puts it back on the drive and takes its row away. Every check is one
// line of WORK/report ("ok: ..." or "FAIL: ..."); the exit status is 0 when every check passed.
// Everything started is ended and the drive unmounted at the end.
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/testing/person_desktop.h"
#include "platform/desktop/mounted_shares.h"
#include "platform/desktop/mounter.h"
#include "platform/files.h"

namespace {

using namespace pelk;
using spine::testing::AccessibleTree;
using spine::testing::PersonDesktop;
using spine::testing::ProgramTray;
using spine::testing::spinFor;

constexpr const char* kDriveID = "01hzx3q9k7abcdefghjkmnpqrs";
constexpr const char* kDriveName = "Work";
const QString kProgramName = spine::testing::kProgramName;

spine::testing::DesktopPlaces g_places;
std::ofstream g_report;
mounting::testing::ScenarioReport g_steps(g_report);

// The program mounts in the mount root of its own runtime folder.
std::string mountPoint() { return g_places.runtime() + "/pelk/" + kDriveID; }

bool mountedHere() {
  std::vector<std::string> shared;
  for (const auto& s : desktop::mountedShares()) shared.push_back(s.path);
  const auto target = desktop::shareBehindLinks(mountPoint(), shared);
  return target && target->starts_with(g_places.runtime() + "/gvfs/smb-share:");
}

void flow(PersonDesktop& desk);

void theTray() {
  PersonDesktop desk(g_steps, g_places);
  if (!desk.ready()) return;
  if (desk.startProgram()) {
    try {
      flow(desk);
    } catch (const spine::testing::Stopped&) {
    }
  }
  // The program quits; the drive is unmounted and the agents end with the supervisor.
  desk.quitProgram();
  if (mountedHere())
    desk.check(desktop::Mounter::forThisMachine().unmount(mountPoint()).status == 0, "the drive unmounts");
}

void flow(PersonDesktop& desk) {
  AccessibleTree tree(desk.session());
  desk.need(tree.connected(), "the accessibility bus answers " + tree.why().toStdString());
  ProgramTray tray = desk.tray(tree);

  // Signed out: the tray's sign-in panel, and the sign-in at the gateway stand-in.
  desk.signIn(tray);

  // Drives: the drive's row; Mount, then Open in Files.
  const QString work = QString::fromUtf8(kDriveName);
  desk.need(tray.press([](const QString& n) { return n == "Drives" || n.startsWith("Drives,"); }),
            "the Drives tab is pressed");
  desk.need(tray.waitFor([&](const QString& n) { return n.startsWith(work + ", "); }).has_value(),
            "the Drives tab lists the drive Work");
  desk.need(tray.pressNamed("Mount " + work), "its Mount is pressed");
  // A press before the SMB server serves the share says "Not ready to mount yet. Try Mount again in
  // a moment."; the person does, while the row still offers Mount.
  desk.need(spinFor([&] {
              if (mountedHere()) return true;
              if (spinFor(mountedHere, 10)) return true;
              if (const auto mount = tree.named(kProgramName, "Mount " + work); mount && mount->enabled)
                (void)tree.press(*mount);
              return false;
            }),
            "the drive is mounted at " + mountPoint());
  // The row's buttons show under the pointer, as they do for the person.
  const auto row = tray.waitFor([&](const QString& n) { return n.startsWith(work + ", "); });
  desk.need(row && desk.pointAt(tree, *row), "the pointer moves over the drive's row");
  desk.need(tray.pressNamed("Open " + work + " in Files"), "its Open in Files is pressed");
  desk.need(spinFor([&] {
              for (const std::string& c : desk.fileManagerCalls())
                if (c.find(kDriveID) != std::string::npos) return true;
              return false;
            }),
            "the file manager is asked to show the drive's folder");
  for (const std::string& c : desk.fileManagerCalls()) g_report << "   file manager: " << c << "\n";

  // Trash: a file deleted on the drive shows there; Restore puts it back.
  const std::string file = mountPoint() + "/notes.txt";
  const std::string bytes = "first line\nsecond line\n";
  // The drive's first credential has the daemon build its empty index from the drive's heads, and
  // until that walk is done it serves nothing, so a write on a loaded machine can come too early and
  // fail; the person writes again, as one would after such an error.
  desk.need(spinFor([&] { return platform::replace_file(file, bytes, 0644).ok(); }), "notes.txt is written on the drive");
  desk.need(spinFor([&] { return platform::read_file(file).value_or("") == bytes; }), "notes.txt reads back");
  desk.need(::unlink(file.c_str()) == 0 && ::access(file.c_str(), F_OK) != 0, "notes.txt is deleted on the drive");
  desk.need(tray.press([](const QString& n) { return n == "Trash" || n.startsWith("Trash,"); }),
            "the Trash tab is pressed");
  const auto deleted = tray.waitForNamed(QStringLiteral("notes.txt"));
  desk.need(deleted.has_value(), "the Trash tab lists notes.txt");
  std::optional<AccessibleTree::Node> restore;
  if (deleted)
    for (AccessibleTree::Node& n : tree.shownUnder(*deleted))
      if (n.name == "Restore" && n.enabled) restore = n;
  desk.need(restore && tree.press(*restore), "its Restore is pressed");
  desk.need(spinFor([&] { return platform::read_file(file).value_or("") == bytes; }),
            "notes.txt is back on the drive with its bytes");
  desk.need(spinFor([&] { return !tree.named(kProgramName, QStringLiteral("notes.txt")); }),
            "its row leaves the Trash tab");
}

}  // namespace

int main(int argc, char** argv) {
  spine::testing::ScenarioProgram program{"pelk-tray-scenario", "tray",
                                          {{kDriveID, kDriveName, "work", 'w'}}, {}, theTray};
  return spine::testing::runScenarioProgram(argc, argv, program, g_places, g_report, g_steps);
}
