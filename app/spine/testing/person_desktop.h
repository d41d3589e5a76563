// A person's desktop for the scenario programs that use the application's own program the whole
// way, in namespaces of their own (a network and a mount namespace, so port 14459 and the mounts are
// theirs). A scenario program is started twice:
//   PROGRAM --namespace NAME WORK   (as root, in the fresh namespaces)
// lays a home under WORK with the drives it is given and runs the program again under
// dbus-run-session (a session bus with the desktop's services, the accessibility bus among them):
//   PROGRAM --scenario NAME WORK
// where a PersonDesktop starts an X server, the session's keyring, a notification server, a private
// bus standing for the system bus, a StatusNotifierWatcher (the desktop's tray), a file manager
// stand-in keeping what it is asked to show, and the gateway
// stand-in on loopback (Ana, a member of Acme, whose owner is Olu) with an object store that keeps
// what is put behind it (the daemon leases its credentials from the stand-in, so its uploads finish
// and a file can be kept offline or freed), and installs the program in ~/.local/opt/pelkDrive
// with the agent supervisor, the built daemon and SMB server beside it and their units over the
// home's drives. It starts and quits the program, and signs in through its tray as a person does: the
// icon clicked, Sign in pressed through the accessibility bus, the browser's page played at the
// stand-in, the link handed to a second start of the program, the device approved, the window's
// first run carried to its end through its keys. A second computer (another home, its own session
// bus, keyring, tray, daemon and SMB server) can join the same desktop, its X server, store and
// gateway, as a colleague's computer on the same network.
//
// Every check is one line of WORK/report. A failed step the flow stands on (need) throws Stopped,
// so the flow ends there and the desktop still cleans up: the program quits, then the supervisor
// ends with its agents, then the rest.
// Thread-safety: one thread, the scenario's, which runs the Qt event loop the stand-ins answer on.
#pragma once

#include <sys/types.h>

#include <QString>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/design/render/xvfb.h"
#include "app/spine/mounting/testing/scenario_steps.h"
#include "platform/desktop/testing/accessible_tree.h"
#include "platform/desktop/testing/file_manager_stand_in.h"
#include "platform/desktop/testing/secret_service_bus.h"
#include "platform/desktop/testing/status_notifier_watcher.h"
#include "tools/fault-store/keeping_store.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::spine::testing {

using desktop::testing::AccessibleTree;
using mounting::testing::ScenarioReport;

// The program's name on the accessibility bus.
inline const QString kProgramName = QStringLiteral("pelkDrive");
// A bound on each wait; a passing run never waits one out.
inline constexpr int kWaitS = 90;

// A drive laid out in the home's drives folder before the program first starts: its id, its
// label, its folder's name and the byte its bare key is made of.
struct LaidDrive {
  std::string id;
  std::string name;
  std::string folder;
  char key = 'w';
};

// The parts of one computer's home under WORK: the first computer's are WORK/home and WORK/run, a
// second one's WORK/home-<name> and WORK/run-<name>.
struct DesktopPlaces {
  std::string work;
  std::string computer;
  std::string home() const { return work + "/home" + suffix(); }
  std::string runtime() const { return work + "/run" + suffix(); }
  std::string drivesDir() const { return home() + "/.local/share/pelkDrive/drives"; }
  // The places of another computer on the same desktop.
  DesktopPlaces other(const std::string& name) const { return {work, name}; }

 private:
  std::string suffix() const { return computer.empty() ? std::string() : "-" + computer; }
};

// The program's defaults file on the computer of `places`, as it last wrote it; empty before it has.
std::string defaultsText(const DesktopPlaces& places);

// Where the program on the computer of `places` mounts a drive: the mount root of its runtime
// folder; and whether the drive's share is mounted there, through the desktop's FUSE mount.
std::string driveMountPoint(const DesktopPlaces& places, const std::string& driveID);
bool driveMounted(const DesktopPlaces& places, const std::string& driveID);

// The error and fault lines of a program's log ("pelkDrive[category] error: ..."), in order.
std::vector<std::string> programErrorLines(const std::string& log);

// A process of this mount namespace and its program's path as this namespace reads it (" (deleted)"
// after it when its file went since it started). A path is looked at here only: another
// scenario's namespace can have its own /opt/pelkDrive, which is not this one's.
struct ProgramHere {
  pid_t pid;
  std::string program;
};
// The processes that have not ended, in this mount namespace.
std::vector<ProgramHere> programsHere();

// A step the rest of the flow stands on failed.
struct Stopped {};

// A desktop whose person is not the computer's administrator: the session runs as the ordinary
// account "nobody" (WORK and everything under it handed to that account), while the namespace's
// root half stays to lay, before the session starts, what only an administrator may (`lay`: false
// when it could not, and then no session starts) and to take it away again once the session has
// ended (`takeAway`, run whether or not `lay` went through).
struct AsPerson {
  std::function<bool()> lay;
  std::function<void()> takeAway;
};
// The ordinary account a person's session runs as under AsPerson.
inline constexpr uid_t kPersonUid = 65534;

// --namespace: lays out each computer's home with `drives` (the same drives and keys in each, as
// computers of one team hold them) and becomes `PROGRAM --scenario name WORK` under
// dbus-run-session, the first computer's session. Answers only when it could not. With `asPerson`
// the session runs as that person, as a child the root half waits for; answers its exit status.
int enterDesktop(ScenarioReport& steps, const std::vector<DesktopPlaces>& computers, const std::string& name,
                 const std::vector<LaidDrive>& drives, const AsPerson* asPerson = nullptr);
inline int enterDesktop(ScenarioReport& steps, const DesktopPlaces& places, const std::string& name,
                        const std::vector<LaidDrive>& drives) {
  return enterDesktop(steps, std::vector<DesktopPlaces>{places}, name, drives);
}

// A fresh runtime folder for the computer of `places`, as logind makes one when the person logs in:
// a file system of its own (tmpfs) at the path, the person's alone. A computer whose session is to
// end as a logout ends it (Computer::logOut) has its first one made so before it joins the desktop.
bool freshRuntimeFolder(const DesktopPlaces& places);

// The running processes of this namespace whose program is the file at `program`.
std::vector<pid_t> processesOf(const std::string& program);

// Runs the event loop (the stand-ins answer on it) until `holds` or the bound.
bool spinFor(const std::function<bool()>& holds, int seconds = kWaitS);

// The program's tray: the icon clicked when its window is not showing, its items read and pressed
// through the accessible tree.
struct ProgramTray {
  AccessibleTree& tree;
  desktop::testing::StatusNotifierWatcher& watcher;
  QString item;

  // The tray window is on screen once its footer is.
  bool open() const;
  bool show();
  std::optional<AccessibleTree::Node> waitFor(const std::function<bool(const QString&)>& matches, bool enabled = false);
  std::optional<AccessibleTree::Node> waitForNamed(const QString& name, bool enabled = false) {
    return waitFor([&](const QString& n) { return n == name; }, enabled);
  }
  // Presses the first enabled item whose name `matches` and that takes a press, once one shows.
  bool press(const std::function<bool(const QString&)>& matches);
  bool pressNamed(const QString& name) {
    return press([&](const QString& n) { return n == name; });
  }
};

// What is shared by every computer of the desktop, as computers on one network share it: the bus
// standing for the system bus, the object store and the gateway stand-in; and the first
// computer's X server.
struct SharedDesktop {
  std::string display;
  std::string systemBus;
  std::string gateway;
};

// One computer on the desktop: its home, its session bus and X server (the scenario's own for the
// first computer; its own, the bus with the desktop's services, for another), the session's keyring
// unlocked, a notification server, a StatusNotifierWatcher (its tray), a file manager stand-in on
// its session bus (unless asked not to), and the program installed
// in ~/.local/opt/pelkDrive with the agent supervisor, the built daemon and SMB server and the
// file manager's pelk-finder beside it and their units over the home's drives.
// Whether a computer's session lays the program's copy in the home, or finds it as the person's last
// session left it (its agents may still run from it).
enum class CopyInstall { fresh, kept };

class Computer {
 public:
  // `session` empty: the computer starts a session bus of its own. Without `fileManagerStandIn` the
  // bus name the file manager serves is left free for a real one the scenario starts.
  Computer(ScenarioReport& steps, DesktopPlaces places, const SharedDesktop& shared, std::string session,
           bool fileManagerStandIn = true, CopyInstall install = CopyInstall::fresh);
  // Quits the program; the agents end with the supervisor; then the session's services. After a
  // logOut nothing is left to end: what the logout left running is the next session's.
  ~Computer();
  Computer(const Computer&) = delete;
  Computer& operator=(const Computer&) = delete;

  bool ready() const { return ready_; }
  const DesktopPlaces& places() const { return places_; }
  const QString& session() const { return session_; }
  desktop::testing::StatusNotifierWatcher& watcher() { return *watcher_; }
  // What the program asked the desktop's file manager to show, one call each ("ShowItems <uris>").
  std::vector<std::string> fileManagerCalls() { return files_ ? files_->calls() : std::vector<std::string>{}; }
  // The environment the program runs in (its display, buses and home).
  const std::vector<std::string>& env() const { return env_; }
  const std::string& installed() const { return installed_; }
  // From now on the program starts, and is followed through a relaunch, from the copy at `copy`:
  // the one laid in the home, put elsewhere by the scenario (an administrator's install in /opt).
  void installedAt(const std::string& copy) { installed_ = copy + "/bin/pelkDrive"; }
  // What the desktop's opener (the browser) was handed so far, one line each.
  std::string opened() const;

  // The installed copy's daemon made one built to read the test trust file, and the copy's
  // daemon, SMB server and program listed there as an install lists them: the program as the
  // application, which alone may have the daemon add or rename a drive. That daemon, finding itself
  // listed, holds every peer to the list. This scenario program is listed too, as a program of the
  // suite other than the application (the file manager extension's identifier), so a flow may ask
  // the daemon what any of the suite may (a drive's store status) and never what the application
  // alone may. Lines of copies that are gone go. Call before the program starts (its agents start
  // with it).
  bool trustItsPrograms();
  // Starts the installed program, or `program` (another copy's, laid where the flow put it), one at
  // a time, its standard error kept beside the others'.
  bool startProgram(const std::string& program = {});
  // SIGTERM to the running program; checks that it ends with 0 (a program that was relaunched, not
  // a child of this one, that it ends).
  bool quitProgram();
  // The running program quits to start again from its copy (an update's relaunch): checks that it
  // ends with 0 and that a process of the installed program other than it comes up within `seconds`,
  // which is then the running program. Its standard error goes on into the same log.
  bool followRelaunch(int seconds = kWaitS);
  // What every start of the program wrote on its standard error, in order.
  std::string programLog() const;
  // What the daemon wrote in its log over all its runs.
  std::string daemonLog() const;
  // Writes the end of both logs under the report's lines, each headed with `who`.
  void noteLogs(const std::string& who) const;

  // The installed copy's agent supervisor, daemon and SMB server, as the home holds them.
  std::vector<std::string> agentPrograms() const;
  // The session ends as logind ends it when the person logs out, for a computer with a session bus
  // and X server of its own and a runtime folder made by freshRuntimeFolder: the X server and the
  // session bus end (the keyring, the notification server and the stand-ins with them), the program
  // that drew there is waited for as it ends (a check line; killed when it never does), and the
  // runtime folder is unmounted (what is mounted under it goes with it) and removed. The agents are
  // left running as logind leaves them, or, with `killAgents`, killed with SIGKILL first, as logind
  // kills a session's processes when told to. The computer is done then: PersonDesktop::logInAgain
  // starts the home's next session.
  void logOut(bool killAgents);

 private:
  bool check(bool ok, const std::string& what) { return steps_.check(ok, what); }

  ScenarioReport& steps_;
  DesktopPlaces places_;
  std::optional<design::Xvfb> x_;
  QString session_;
  pid_t bus_ = -1;
  pid_t keyring_ = -1;
  pid_t dunst_ = -1;
  std::unique_ptr<desktop::testing::StatusNotifierWatcher> watcher_;
  std::unique_ptr<desktop::testing::FileManagerOnSession> files_;
  std::string installed_;
  std::string opened_;
  std::vector<std::string> env_;
  pid_t program_ = -1;
  // The running program is not this one's child: it was relaunched by the one that was.
  bool relaunched_ = false;
  bool loggedOut_ = false;
  int starts_ = 0;
  bool ready_ = false;
};

class PersonDesktop {
 public:
  // Starts what the desktop holds and its first computer, each a check line; ready() says whether
  // all of it came up. Without `fileManagerStandIn` the first computer's file manager is the
  // scenario's to start.
  PersonDesktop(ScenarioReport& steps, DesktopPlaces places, bool fileManagerStandIn = true);
  ~PersonDesktop();
  PersonDesktop(const PersonDesktop&) = delete;
  PersonDesktop& operator=(const PersonDesktop&) = delete;

  bool ready() const { return ready_; }
  standin::Standin& gateway() { return *gateway_; }
  // The object store the daemons upload to; a flow holds its uploads to keep bytes owed.
  faultstore::KeepingStore& store() { return store_; }
  // The first computer, and another one on the same desktop (its home laid by enterDesktop).
  Computer& first() { return *computers_.front(); }
  Computer& addComputer(const std::string& name);
  // The next session of a computer whose session ended with Computer::logOut: a fresh runtime
  // folder, an X server, a session bus and its services of its own, the copy kept as the last
  // session left it. The new computer takes the ended one's place (which is gone then); a check line.
  Computer& logInAgain(Computer& ended);

  // The first computer's, for the scenarios of one computer.
  const DesktopPlaces& places() const { return computers_.front()->places(); }
  const QString& session() const { return computers_.front()->session(); }
  desktop::testing::StatusNotifierWatcher& watcher() { return first().watcher(); }
  std::vector<std::string> fileManagerCalls() { return first().fileManagerCalls(); }
  const std::vector<std::string>& env() const { return computers_.front()->env(); }
  bool startProgram() { return first().startProgram(); }
  bool quitProgram() { return first().quitProgram(); }
  std::string programLog() const { return computers_.front()->programLog(); }
  std::string daemonLog() const { return computers_.front()->daemonLog(); }

  // The tray of the program `computer` started last, read through `tree`: the `registered`th
  // item its tray took (a start registers one item), once it has. Stops the flow when it never
  // comes.
  ProgramTray tray(Computer& computer, AccessibleTree& tree, int registered = 1);
  ProgramTray tray(AccessibleTree& tree, int registered = 1) { return tray(first(), tree, registered); }

  bool check(bool ok, const std::string& what) { return steps_.check(ok, what); }
  void need(bool ok, const std::string& what) {
    if (!check(ok, what)) throw Stopped{};
  }
  // need, and when it fails every name the program shows through `tree` under the check line, so
  // the report says what the person saw instead.
  void needShown(const AccessibleTree& tree, bool ok, const std::string& what);
  // Whether the program shows an item named `name`.
  static bool shows(const AccessibleTree& tree, const QString& name) { return tree.named(kProgramName, name).has_value(); }
  // The first shown, enabled item of the program that `matches` names, pressed; false when none is.
  static bool pressFirst(const AccessibleTree& tree, const std::function<bool(const QString&)>& matches);
  static bool pressFirst(const AccessibleTree& tree, const QString& name) {
    return pressFirst(tree, [&](const QString& n) { return n == name; });
  }
  // The first shown, enabled item named `name` after the one named `heading` (a question's title,
  // where the same words stand on the page behind it), pressed; false when none is.
  static bool pressAfter(const AccessibleTree& tree, const QString& heading, const QString& name);
  // `bytes` put as `name` on the drive's share, as another computer puts it through the SMB server
  // of this session's computer, once the server serves the share; a check line saying `what`.
  bool putOnDrive(const std::string& driveID, const std::string& name, const std::string& bytes, const std::string& what) {
    return putOnDrive(first(), driveID, name, bytes, what);
  }
  // The bytes of `name` on the drive's share as another computer reads them through the SMB server
  // of this session's computer; none when the server did not hand them over.
  std::optional<std::string> readFromDrive(const std::string& driveID, const std::string& name) {
    return readFromDrive(first(), driveID, name);
  }
  // The same through the SMB server of `computer`.
  bool putOnDrive(const Computer& computer, const std::string& driveID, const std::string& name,
                  const std::string& bytes, const std::string& what);
  std::optional<std::string> readFromDrive(const Computer& computer, const std::string& driveID,
                                           const std::string& name);
  int run(const std::vector<std::string>& argv) { return steps_.run(argv); }
  // The pointer moved over `node` of `tree`, as a person moves it to show what shows under it.
  bool pointAt(const AccessibleTree& tree, const AccessibleTree::Node& node);
  // A click on the middle of the first enabled item of the program that `matches` names, once one
  // shows (within the usual wait); false when none showed.
  bool clickWhere(const AccessibleTree& tree, const std::function<bool(const QString&)>& matches);
  bool clickNamed(const AccessibleTree& tree, const QString& name) {
    return clickWhere(tree, [&](const QString& n) { return n == name; });
  }
  // `text` typed as a person types it, into whatever has the keyboard, after ctrl+a and BackSpace
  // took what was there.
  bool typeOver(const std::string& text);
  // The screen as the person sees it, into FOLDER/NAME.png (the folder made when missing); a check line.
  bool picture(const std::string& folder, const std::string& name) { return picture(first(), folder, name); }
  // The same for the screen of `computer`.
  bool picture(const Computer& computer, const std::string& folder, const std::string& name);
  // A picture into WORK/pictures/NAME.png once the item of `tree` named `item` has stood still for
  // 0.6 s (its box the same at every look), as a card does once it has turned and faded in: what
  // the person then sees. A line under the report's when it never stood still.
  bool pictureWhenStill(const AccessibleTree& tree, const QString& item, const std::string& name) {
    return pictureWhenStill(tree, kProgramName, item, places().work + "/pictures", name);
  }
  // The same for an item of another program on the bus (`app`, as the tree names it), such as the
  // file manager's menu as it slides in, into FOLDER/NAME.png.
  bool pictureWhenStill(const AccessibleTree& tree, const QString& app, const QString& item, const std::string& folder,
                        const std::string& name);
  // The colour the most pixels of `box` show on the screen, as 0xRRGGBB; none when no picture of it
  // could be taken.
  std::optional<uint32_t> commonColour(const AccessibleTree::Box& box);

  // Hands `link` to a second start of the installed program, as the desktop does with a link it
  // opens; checks that the start hands it to the running program and ends with 0.
  bool handLink(Computer& computer, const std::string& link, const std::string& what);
  // The drive mounted from the tray: its Mount pressed, and pressed again while the SMB server does
  // not serve the share yet (the program says to try again in a moment, and a person does), until
  // the drive is mounted on the first computer. Stops the flow when it never is.
  void mountFromTray(ProgramTray& tray, const QString& name, const std::string& driveID) {
    mountFromTray(first(), tray, name, driveID);
  }
  // The same on `computer`, through its tray.
  void mountFromTray(const Computer& computer, ProgramTray& tray, const QString& name, const std::string& driveID);

  // Signed out, from the tray's sign-in panel: Sign in pressed, the browser's page played at the
  // stand-in as the person `identity` (Ana by default), the link handed to a second start of the
  // program.
  void signInAtBrowser(Computer& computer, ProgramTray& tray, const std::string& identity = "id_ana");
  // The browser's half of a sign-in, once a Sign in was pressed anywhere in the program: the page
  // the browser was handed after its first `openedBefore` bytes played at the stand-in as
  // `identity`, the link handed to a second start of the program.
  void playBrowser(Computer& computer, size_t openedBefore, const std::string& identity = "id_ana");
  // signInAtBrowser as `identity`, then waitEnrolled.
  std::string enrol(Computer& computer, ProgramTray& tray, const std::string& identity = "id_ana");
  // Until a computer waits for its approval at the gateway; answers the device id the gateway gave it.
  std::string waitEnrolled();
  // Once the device is approved, it opens a device session and the sign-in panel goes; then the
  // window the sign-in brought forward is carried through its first run (passFirstRun).
  void waitSignedIn(ProgramTray& tray, const std::string& device);
  // Signed in, the window's first run stays until the person ends it: its keys pressed through the
  // accessibility bus as a person presses them, "Continue" under "You're in." when the window
  // greets an approval, the storage card's "Use …" once its disk is measured, then the all-set
  // card's "Open in Files", "Make a drive" or "Done"; until the first run is gone.
  void passFirstRun(ProgramTray& tray);
  // The whole sign-in of the first computer, approved by the organisation.
  void signIn(ProgramTray& tray) { signIn(first(), tray); }
  // The same on `computer`, through its tray.
  void signIn(Computer& computer, ProgramTray& tray);

 private:
  // The smbclient command line over the drive's share once the server serves it, run in `folder`
  // (made when missing), its password in the home; none when the share never came.
  std::optional<std::string> smbCommandLine(const Computer& computer, const std::string& driveID,
                                            const std::string& folder);

  ScenarioReport& steps_;
  std::optional<design::Xvfb> x_;
  std::unique_ptr<desktop::testing::SecretServiceBus> system_;
  std::unique_ptr<standin::Standin> gateway_;
  // The store the gateway's credentials name, which the daemons upload to and read from.
  faultstore::KeepingStore store_;
  SharedDesktop shared_;
  std::vector<std::unique_ptr<Computer>> computers_;
  int links_ = 0;
  bool ready_ = false;
};

// Which daemon the installed copy runs: the plain built one, or the one that reads the test trust
// file with the copy's programs listed there (Computer::trustItsPrograms), for a flow whose program
// adds or renames drives.
enum class CopysDaemon { plain, trusting };

// The usual flow of a person scenario: the program started on the person's desktop, `body` run on
// it (a Stopped ends it early), the program quit, then `after` on the same desktop.
void onPersonDesktop(ScenarioReport& steps, const DesktopPlaces& places,
                     const std::function<void(PersonDesktop&)>& body,
                     const std::function<void(PersonDesktop&)>& after = {}, CopysDaemon daemon = CopysDaemon::plain);

// What a person scenario program is: its name, the word of its command line, the drives its
// desktop lays, the computers beside the program's own (their places made from the first's; none:
// that one alone), and the flow, run under the program's QCoreApplication.
struct ScenarioProgram {
  const char* name;
  std::string verb;
  std::vector<LaidDrive> drives;
  std::function<std::vector<DesktopPlaces>(const DesktopPlaces&)> computers;
  std::function<void()> flow;
};

// The main of a person scenario program, `NAME --namespace|--scenario VERB WORK`: --namespace
// lays the desktop and becomes the program again inside its namespaces (enterDesktop); --scenario
// runs the flow. `places.work` becomes WORK and `report` is opened on WORK/report, for `steps` to
// write to. Answers the exit status: 2 for another command line, 1 when a step failed.
// With `asPerson`, the session runs as the ordinary account (see AsPerson).
int runScenarioProgram(int argc, char** argv, const ScenarioProgram& program, DesktopPlaces& places,
                       std::ofstream& report, ScenarioReport& steps, const AsPerson* asPerson = nullptr);

}  // namespace pelk::spine::testing
