// pelk-logout-scenario: a person logs out and logs in again while the program's agents run, on a
// person's desktop, in namespaces of its own.
//   pelk-logout-scenario --namespace logout WORK   (as root, in a fresh network and mount namespace)
//   pelk-logout-scenario --scenario logout WORK    (under dbus-run-session, the desktop's session)
// (app/spine/testing/person_desktop.h lays out both.) Ana's computer runs a session of its own (a
// runtime folder, an X server and a session bus that can end): she signs in through its tray,
// mounts Work and puts a file on it. Then her session ends as logind ends it, one way after the
// other, each followed by a new session in which the program starts again:
//   - "logged out, the agents left running": the X server, the session bus and the runtime
//     folder go, the supervisor, daemon and SMB server stay as logind leaves them;
//   - "logged out, the agents killed": the same, the agents killed first, as logind kills a
//     session's processes when told to.
// After each new start, exactly one supervisor, one daemon and one SMB server of hers run (none of
// the ended session's), the drive is served again with her file on it, and the tray, read through
// the accessibility bus, says nothing of a Recovery Kit. A picture of the tray after each new
// start is written to WORK/pictures. Every check is one line of WORK/report ("ok: ..." or
// "FAIL: ..."); the exit status is 0 when every check passed.
#include <signal.h>

#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/testing/person_desktop.h"
#include "platform/desktop/mounted_shares.h"
#include "platform/files.h"

namespace {

using namespace pelk;
using spine::testing::AccessibleTree;
using spine::testing::Computer;
using spine::testing::PersonDesktop;
using spine::testing::ProgramTray;
using spine::testing::spinFor;

constexpr const char* kDriveID = "01hzx3q9k7abcdefghjkmnpqrs";
const QString kWork = QStringLiteral("Work");
const QString kProgramName = spine::testing::kProgramName;
constexpr const char* kFile = "plan.txt";
const std::string kBytes = "the plan, as Ana left it before she logged out\n";

spine::testing::DesktopPlaces g_places;
std::ofstream g_report;
mounting::testing::ScenarioReport g_steps(g_report);

// The two ways a session ends.
struct Way {
  const char* what;
  const char* picture;
  bool killAgents;
};
const Way kWays[] = {
    {"logged out, the agents left running", "tray-after-logout-agents-left", false},
    {"logged out, the agents killed", "tray-after-logout-agents-killed", true},
};

// The desktop's FUSE folder behind the computer's mount point of Work, while it is mounted.
std::optional<std::string> shareOf(const Computer& c) {
  std::vector<std::string> shared;
  for (const auto& s : desktop::mountedShares()) shared.push_back(s.path);
  const auto target = desktop::shareBehindLinks(spine::testing::driveMountPoint(c.places(), kDriveID), shared);
  if (!target || !target->starts_with(c.places().runtime() + "/gvfs/smb-share:")) return std::nullopt;
  return target;
}

// The unmount in the computer's own session, whose SMB client holds the mount.
bool unmount(PersonDesktop& desk, const Computer& c) {
  const auto share = shareOf(c);
  if (!share) return true;
  std::vector<std::string> argv{"/usr/bin/env"};
  argv.insert(argv.end(), c.env().begin(), c.env().end());
  argv.insert(argv.end(), {"/usr/bin/gio", "mount", "-u", *share});
  return desk.run(argv) == 0;
}

// The tray on screen, on its Drives tab, listing Work.
void trayOnDrives(PersonDesktop& desk, ProgramTray& tray, const std::string& when) {
  desk.need(tray.open() || tray.show(), when + ": the tray shows");
  desk.need(tray.press([](const QString& n) { return n == "Drives" || n.startsWith("Drives,"); }),
            when + ": the Drives tab is pressed");
  desk.needShown(tray.tree, tray.waitFor([](const QString& n) { return n.startsWith(kWork + ", "); }).has_value(),
                 when + ": the Drives tab lists Work");
}

// The first session: signed in through the tray, Work mounted, the file put on it.
void firstSession(PersonDesktop& desk, Computer& c) {
  AccessibleTree tree(c.session());
  desk.need(tree.connected(), "the accessibility bus answers " + tree.why().toStdString());
  desk.need(c.startProgram(), "the first session's program starts");
  ProgramTray tray = desk.tray(c, tree);
  desk.signIn(c, tray);
  // The sign-in brought the window forward; the person closes it from its title bar.
  const QString close = QStringLiteral("Close");
  desk.needShown(tree,
                 spinFor([&] { return tree.named(kProgramName, close).has_value(); }) &&
                     PersonDesktop::pressFirst(tree, close) &&
                     spinFor([&] { return !tree.named(kProgramName, close); }),
                 "the window is closed from its title bar");
  trayOnDrives(desk, tray, "the first session");
  desk.picture(c, g_places.work + "/pictures", "tray-first-session");
  desk.mountFromTray(c, tray, kWork, kDriveID);
  desk.picture(c, g_places.work + "/pictures", "tray-first-session-mounted");
  desk.need(desk.putOnDrive(c, kDriveID, kFile, kBytes, "plan.txt is put on Work"), "plan.txt is on Work");
}

// Every process of the installed copy's agents, of any session.
std::vector<pid_t> agentProcesses(const Computer& c) {
  std::vector<pid_t> out;
  for (const std::string& program : c.agentPrograms())
    for (pid_t pid : spine::testing::processesOf(program)) out.push_back(pid);
  return out;
}

// Exactly one process of each agent program, none of them one of `ended`.
bool oneOfEachAndNew(const Computer& c, const std::vector<pid_t>& ended) {
  for (const std::string& program : c.agentPrograms()) {
    const auto now = spine::testing::processesOf(program);
    if (now.size() != 1 || std::find(ended.begin(), ended.end(), now.front()) != ended.end()) return false;
  }
  return true;
}

std::string countsOf(const Computer& c) {
  std::string out;
  for (const std::string& program : c.agentPrograms())
    out += " " + program.substr(program.rfind('/') + 1) + ": " +
           std::to_string(spine::testing::processesOf(program).size());
  return out;
}

// The session of `c` ended `way`, and the next one; `c` is the next session's computer then.
void afterLogout(PersonDesktop& desk, Computer*& computer, const Way& way) {
  const std::string what = way.what;
  const std::vector<pid_t> before = agentProcesses(*computer);
  desk.need(!before.empty(), what + ": the agents run before the session ends");
  computer->logOut(way.killAgents);
  computer = &desk.logInAgain(*computer);
  Computer& c = *computer;
  desk.need(c.ready(), what + ": the next session's desktop comes up");
  AccessibleTree tree(c.session());
  desk.need(tree.connected(), what + ": the next session's accessibility bus answers " + tree.why().toStdString());
  desk.need(c.startProgram(), what + ": the program starts in the next session");
  ProgramTray tray = desk.tray(c, tree);

  const bool one = spinFor([&] { return oneOfEachAndNew(c, before); });
  desk.check(one, what + ": one supervisor, one daemon and one SMB server run, none of them the ended session's" +
                      countsOf(c));
  std::optional<std::string> read;
  desk.check(spinFor([&] {
               read = desk.readFromDrive(c, kDriveID, kFile);
               return read == kBytes;
             }),
             what + ": Work is served again, plan.txt on it as it was put");

  trayOnDrives(desk, tray, what);
  // What the tray says once it lists the drive, each line as the accessibility bus reads it.
  std::vector<std::string> kit;
  for (const AccessibleTree::Node& node : tree.shown(kProgramName))
    if (node.name.contains(QStringLiteral("Recovery Kit"))) kit.push_back(node.name.toStdString());
  std::string said;
  for (const std::string& line : kit) said += "\n     " + line;
  desk.check(kit.empty(), what + ": the tray says nothing of a Recovery Kit" + said);
  desk.picture(c, g_places.work + "/pictures", way.picture);
  g_report << "   " << what << ": Work mounted again by the program itself: " << (shareOf(c) ? "yes" : "no") << "\n";
  // And mounted from the tray as the person mounts it, the file read through the mount.
  if (!shareOf(c)) desk.mountFromTray(c, tray, kWork, kDriveID);
  const std::string through = spine::testing::driveMountPoint(c.places(), kDriveID) + "/" + kFile;
  desk.check(spinFor([&] { return platform::read_file(through).value_or("") == kBytes; }),
             what + ": Work mounts again, plan.txt read through the mount");
  desk.picture(c, g_places.work + "/pictures", std::string(way.picture) + "-mounted");

  const bool still = oneOfEachAndNew(c, before);
  desk.check(still, what + ": still one of each agent once the tray has settled" + countsOf(c));
}

void onTheDesktop(PersonDesktop& desk, std::vector<std::string>& agents) {
  if (!desk.ready()) return;
  const spine::testing::DesktopPlaces ana = g_places.other("ana");
  if (!desk.check(spine::testing::freshRuntimeFolder(ana), "Ana's first session has a runtime folder of its own"))
    return;
  Computer* c = &desk.addComputer("ana");
  agents = c->agentPrograms();
  if (c->ready()) {
    try {
      firstSession(desk, *c);
      for (const Way& way : kWays) afterLogout(desk, c, way);
    } catch (const spine::testing::Stopped&) {
    }
  }
  c->quitProgram();
  if (shareOf(*c)) desk.check(unmount(desk, *c), "Work unmounts at the end");
}

void theLogouts() {
  std::vector<std::string> agents;
  {
    PersonDesktop desk(g_steps, g_places);
    onTheDesktop(desk, agents);
  }
  // The last session's supervisor ended with its agents as the desktop went; an ended session's
  // agents that nothing stopped would outlive the scenario's namespaces, so they are ended here.
  std::vector<pid_t> left;
  for (const std::string& program : agents)
    for (pid_t pid : spine::testing::processesOf(program)) left.push_back(pid);
  for (pid_t pid : left) ::kill(pid, SIGKILL);
  if (!agents.empty())
    g_steps.check(left.empty(), "no agent of Ana's runs once the desktop is gone" +
                                    (left.empty() ? std::string() : " (" + std::to_string(left.size()) + " did; killed)"));
}

}  // namespace

int main(int argc, char** argv) {
  spine::testing::ScenarioProgram program{"pelk-logout-scenario", "logout", {{kDriveID, "Work", "work", 'w'}}, {},
                                          theLogouts};
  program.computers = [](const spine::testing::DesktopPlaces& first) {
    return std::vector<spine::testing::DesktopPlaces>{first.other("ana")};
  };
  return spine::testing::runScenarioProgram(argc, argv, program, g_places, g_report, g_steps);
}
