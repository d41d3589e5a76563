#include "app/spine/testing/person_desktop.h"

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <utility>

#include "app/spine/agents/testing/supervisor_pid.h"
#include "app/spine/mounting/mount_rules.h"
#include "platform/desktop/app_places.h"
#include "platform/desktop/mounted_shares.h"
#include "platform/files.h"
#include "testing/bare_key.h"
#include "testing/child_program.h"
#include "testing/trust_lines.h"

namespace pelk::spine::testing {

namespace {

// The organisation both people of the scenario belong to, and the one signIn approves a new device
// into.
constexpr const char* kOrg = "org-acme";

// Gives the form execve takes, a list closed by a null pointer. The pointers lead into the strings
// of `texts`, so that vector must outlive the result and stay unchanged while it is in use.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// Whether `pid` is a process that has not ended (a zombie has).
bool runningProcess(pid_t pid) {
  // The line reads like "412 (pelkos-smb) S 1 ...", with the state letter after the name. The name
  // may itself hold spaces and parentheses, so the last ") " is looked for and the letter is two
  // places on. A process already reaped has no such file and counts as ended.
  const auto stat = platform::read_file("/proc/" + std::to_string(pid) + "/stat");
  if (!stat.ok()) return false;
  const size_t close = stat->rfind(") ");
  return close != std::string::npos && close + 2 < stat->size() && (*stat)[close + 2] != 'Z';
}

// A running process of this namespace, other than `besides`, whose program is the file at
// `program`; -1 when none is.
pid_t processOf(const std::string& program, pid_t besides) {
  // When several processes run the same program, the first one /proc lists is returned.
  for (const ProgramHere& p : programsHere())
    if (p.pid != besides && p.program == program) return p.pid;
  return -1;
}

}  // namespace

// Builds the scenario's surroundings, then runs this executable again with --scenario. Without
// `asPerson` the exec replaces this process, so a return means it failed. With `asPerson` the
// session is a child under an ordinary account, and 0 needs both its success and no failed step
// here.
int enterDesktop(ScenarioReport& steps, const std::vector<DesktopPlaces>& computers, const std::string& name,
                 const std::vector<LaidDrive>& drives, const AsPerson* asPerson) {
  steps.prepareNamespace();
  // A person's computer is on a network: a link with a default route, so the program reads its
  // network path as satisfied, as it does there, and its settings do not say it is offline. Nothing
  // answers on that link; everything the desktop holds is on loopback.
  steps.check(steps.run({"/sbin/ip", "link", "add", "net0", "type", "veth", "peer", "name", "net1"}) == 0 &&
                  steps.run({"/sbin/ip", "link", "set", "net1", "up"}) == 0 &&
                  steps.run({"/sbin/ip", "link", "set", "net0", "up"}) == 0 &&
                  steps.run({"/sbin/ip", "addr", "add", "10.78.0.1/24", "dev", "net0"}) == 0 &&
                  steps.run({"/sbin/ip", "route", "add", "default", "via", "10.78.0.2", "dev", "net0"}) == 0,
              "the namespace has a network link with a default route");
  for (const DesktopPlaces& places : computers) {
    const std::string home = places.home();
    // mkdir makes one level at a time, so a parent must stand before its children in this list.
    // The results are not looked at, since a folder that is already there will do.
    for (const std::string& part : {home, home + "/.local", home + "/.local/share", home + "/.local/share/pelkDrive",
                                    places.drivesDir(), home + "/stage", places.runtime()})
      ::mkdir(part.c_str(), 0700);
    for (const LaidDrive& d : drives) {
      // A laid drive is a folder holding `id`, `label` and its key, inside the folder that the
      // agents' units name as PELKOS_DRIVES_DIR.
      const std::string root = places.drivesDir() + "/" + d.folder;
      ::mkdir(root.c_str(), 0700);
      steps.check(platform::replace_file(root + "/id", d.id).ok() &&
                      platform::replace_file(root + "/label", d.name).ok() && pelk::testing::bare_drive_key(root, d.key),
                  "the drive " + d.name + " is laid out in " + home);
    }
  }
  // The first computer is the one whose home and runtime folder the session gets, so `computers`
  // must not be empty. The others are reached later through WORK, which is handed on as an
  // argument.
  const DesktopPlaces& places = computers.front();
  // dbus-run-session starts a bus, puts its address in DBUS_SESSION_BUS_ADDRESS for the command
  // and ends the bus with it; PersonDesktop needs that variable. What follows the executable is
  // what runScenarioProgram parses: the mode, the verb and WORK.
  std::vector<std::string> argv{"/usr/bin/dbus-run-session", "--", mounting::testing::selfProgram(), "--scenario", name,
                                places.work};
  // The environment is made from nothing, so the display, bus and settings of whoever runs the
  // test do not reach the scenario. Only the three variables in the loop below are let through,
  // and only when they are set.
  std::vector<std::string> env{"HOME=" + places.home(), "XDG_RUNTIME_DIR=" + places.runtime(),
                               "PATH=/usr/bin:/bin:/usr/sbin:/sbin", "LANG=C.UTF-8"};
  for (const char* v : {"ASAN_OPTIONS", "LSAN_OPTIONS", "PELK_APP_DEBUG"})
    if (const char* value = std::getenv(v)) env.push_back(std::string(v) + "=" + value);
  if (asPerson) {
    // setpriv goes in front of dbus-run-session, so the bus and everything under it belong to the
    // person too. Changing the user alone would keep the old supplementary groups, hence
    // --clear-groups.
    argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=" + std::to_string(kPersonUid),
                               "--regid=" + std::to_string(kPersonUid), "--clear-groups", "--"});
    // Everything the session writes is under WORK: the person's.
    std::error_code ec;
    // The walk below does not list the folder it starts from, so WORK itself changes hands here.
    // Inside it, lchown changes a symbolic link itself and not what it points to, and `handed`
    // stands last in its condition so that one failure does not keep the later entries from being
    // handed over.
    bool handed = ::chown(places.work.c_str(), kPersonUid, kPersonUid) == 0;
    for (auto it = std::filesystem::recursive_directory_iterator(places.work, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      handed = ::lchown(it->path().c_str(), kPersonUid, kPersonUid) == 0 && handed;
    steps.check(handed && !ec, "the work folder is handed to the person's ordinary account");
  }
  if (!asPerson) {
    auto args = pointers(argv);
    auto envp = pointers(env);
    ::execve(args[0], args.data(), envp.data());
    // Reached only when execve failed, as a successful one does not return.
    std::perror("execve");
    return 1;
  }
  // The session is waited for, because takeAway has to come after it. When lay fails the session
  // is skipped and counts as -1, but takeAway still runs.
  const int session = asPerson->lay() ? pelk::testing::run_program(argv, env) : -1;
  asPerson->takeAway();
  return session == 0 && !steps.failed() ? 0 : 1;
}

// Empty both when the file is empty and when it is missing or cannot be read.
std::string defaultsText(const DesktopPlaces& places) {
  return platform::read_file(places.home() + "/.config/pelkDrive/defaults.json").value_or("");
}

// Only says where the drive would be; driveMounted finds out whether a share is behind it.
std::string driveMountPoint(const DesktopPlaces& places, const std::string& driveID) {
  return places.runtime() + "/pelk/" + driveID;
}

// Keeps the processes whose mount namespace is this one, so the same programs run elsewhere on the
// machine are not counted. The links read like "mnt:[4026531840]", and equal text means the same
// namespace.
std::vector<ProgramHere> programsHere() {
  std::error_code ec;
  const auto here = std::filesystem::read_symlink("/proc/self/ns/mnt", ec);
  std::vector<ProgramHere> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    // Processes are the entries named by digits alone, as /proc/412 is. Names such as "self" or
    // "meminfo" are passed over, which also keeps text away from the stol below.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process may end between the listing and these reads, or belong to someone whose links
    // cannot be read. Either way it is left out and the walk goes on.
    std::error_code e1, e2;
    const auto exe = std::filesystem::read_symlink(entry.path() / "exe", e1);
    const auto ns = std::filesystem::read_symlink(entry.path() / "ns/mnt", e2);
    const auto pid = static_cast<pid_t>(std::stol(name));
    // The kernel adds " (deleted)" to this link once the program's file has been removed, so such
    // a process no longer matches its old path in processOf and processesOf.
    if (!e1 && !e2 && ns == here && runningProcess(pid)) out.push_back({pid, exe.string()});
  }
  return out;
}

// Picks out what the program itself logged as wrong, such as "pelkDrive[host] error: no answer".
// Lines from libraries or child processes lack that start and are not taken, whatever they say,
// and neither are the further lines of a longer message.
std::vector<std::string> programErrorLines(const std::string& log) {
  std::vector<std::string> out;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("pelkDrive[") &&
        (line.find("] error: ") != std::string::npos || line.find("] fault: ") != std::string::npos))
      out.push_back(line);
  return out;
}

// Matches what the mount point leads to against the shares mounted at this moment.
bool driveMounted(const DesktopPlaces& places, const std::string& driveID) {
  std::vector<std::string> shared;
  for (const auto& s : desktop::mountedShares()) shared.push_back(s.path);
  const auto target = desktop::shareBehindLinks(driveMountPoint(places, driveID), shared);
  // GVfs names an SMB mount's folder "smb-share:" and then the server and share. The folder must
  // be under this computer's runtime folder, as another computer of the scenario may have the same
  // drive mounted under its own.
  return target && target->starts_with(places.runtime() + "/gvfs/smb-share:");
}

// The counterpart of logOut's unmount: a new empty tmpfs goes over the folder, which may exist
// already. It has to be a mount of its own, because umount2 fails on a plain folder.
bool freshRuntimeFolder(const DesktopPlaces& places) {
  const std::string run = places.runtime();
  if (::mkdir(run.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return ::mount("tmpfs", run.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0700") == 0;
}

// `program` is compared with what /proc gives, so it must be the full path with its links
// resolved.
std::vector<pid_t> processesOf(const std::string& program) {
  std::vector<pid_t> out;
  for (const ProgramHere& p : programsHere())
    if (p.program == program) out.push_back(p.pid);
  return out;
}

// Waits by running the event loop between tries, so that what this process serves through Qt can
// still answer the program. `holds` is tried at least once and always before the clock is read, so
// a condition that comes true during the last pause still counts. A slow `holds` is not cut short
// and can carry the wait past `seconds`.
bool spinFor(const std::function<bool()>& holds, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!holds()) {
    if (std::chrono::steady_clock::now() > until) return false;
    // processEvents returns as soon as nothing is pending, so 100 ms is only its upper bound; the
    // sleep after it is what keeps this from being a busy loop.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    QThread::msleep(50);
  }
  return true;
}

// ---- The tray ----

bool ProgramTray::open() const {
  // The tray's own footer: the main window, which the sign-in brings forward, also lists drives.
  return tree.named(kProgramName, QStringLiteral("Open PELK DRIVE")).has_value();
}

// An open tray gets no click. Otherwise one activation is sent, and up to 60 s are given for the
// footer that open looks for.
bool ProgramTray::show() {
  if (open()) return true;
  watcher.activate(item, 1200, 10);
  return spinFor([&] { return open(); }, 60);
}

std::optional<AccessibleTree::Node> ProgramTray::waitFor(const std::function<bool(const QString&)>& matches,
                                                         bool enabled) {
  // Holds the result of the latest look, so the node is as fresh as the last try; it stays empty
  // when the time runs out.
  std::optional<AccessibleTree::Node> found;
  spinFor([&] {
    found = tree.find(kProgramName, [&](const QString& n) { return matches(n); });
    // An item that is there but off is dropped again. Otherwise the wait would end on it, or a
    // timeout would hand it back as if it could be pressed.
    if (found && enabled && !found->enabled) found.reset();
    return found.has_value();
  });
  return found;
}

// True means that an item took the press, not that the press had its effect; callers look for the
// effect themselves.
bool ProgramTray::press(const std::function<bool(const QString&)>& matches) {
  if (!show()) return false;
  // A heading can say what a button says ("Sign in" over Sign in): the item pressed is the first
  // one of that name that takes a press.
  return spinFor([&] {
    for (const AccessibleTree::Node& node : tree.shown(kProgramName))
      if (node.enabled && matches(node.name) && tree.press(node)) return true;
    return false;
  });
}

// ---- A computer ----

Computer::Computer(ScenarioReport& steps, DesktopPlaces places, const SharedDesktop& shared, std::string session,
                   bool fileManagerStandIn, CopyInstall install)
    : steps_(steps), places_(std::move(places)) {
  // The display and the bus come first because their addresses go into the environment of nearly
  // everything after them, and without either the constructor gives up. The program is only
  // installed here; startProgram runs it.
  const std::string home = places_.home();
  // Goes into the step texts: a computer named "laptop" adds " on laptop", and one without a name
  // adds nothing.
  const std::string who = places_.computer.empty() ? std::string() : " on " + places_.computer;
  std::string why;
  std::string display = shared.display;
  // An empty `session` asks for a display and a bus of this computer's own, as an added computer
  // or a new login needs. A given one means sharing the desktop's display and the bus already
  // running around this process.
  if (session.empty()) {
    if (auto x = design::Xvfb::start(1280, 800, &why)) x_.emplace(std::move(*x));
    if (!check(x_.has_value(), "an X server of its own runs" + who + " " + why)) return;
    display = x_->display();
    // Fills in `session`, which everything below connects to. Services that the bus starts on
    // demand inherit this environment, so it has to carry this computer's home and display.
    bus_ = desktop::testing::startSessionBus({"HOME=" + home, "XDG_RUNTIME_DIR=" + places_.runtime(),
                                              "DISPLAY=" + display, "PATH=/usr/bin:/bin", "LANG=C.UTF-8"},
                                             session, why);
    if (!check(bus_ > 0, "a session bus of its own runs" + who + " " + why)) return;
  }
  session_ = QString::fromStdString(session);
  // Unlocked beforehand, as a locked keyring would put up a password prompt that nobody here
  // answers.
  keyring_ = desktop::testing::startUnlockedKeyring(session, home, places_.runtime(), why);
  check(keyring_ > 0, "the session's keyring is unlocked" + who + " " + why);
  // The notification server the program's notices go to, on the same bus and X server.
  dunst_ = desktop::testing::spawnTied({"/usr/bin/dunst"},
                                       {"DISPLAY=" + display, "DBUS_SESSION_BUS_ADDRESS=" + session,
                                        "HOME=" + home, "XDG_RUNTIME_DIR=" + places_.runtime(), "PATH=/usr/bin:/bin"},
                                       -1, -1);
  check(dunst_ > 0, "a notification server runs" + who);
  // A tray icon registers with the session's StatusNotifierWatcher, so this has to serve before
  // the program starts. PersonDesktop::tray later finds the icon in its list.
  watcher_ = std::make_unique<desktop::testing::StatusNotifierWatcher>(session_);
  check(watcher_->serving(), "a StatusNotifierWatcher stand-in serves on the session bus" + who);
  if (fileManagerStandIn) {
    files_ = std::make_unique<desktop::testing::FileManagerOnSession>(
        session_, QStringLiteral("file-manager-stand-in") + QString::fromStdString(places_.computer));
    check(files_->ready(), "a file manager stand-in serves on the session bus" + who);
  }

  // The program installed as a person has it: the copy with its gateway, the supervisor, the
  // built daemon and SMB server beside it (so the engine answering is the copy's own) and the
  // agents' units naming them over the home's drives, restarted as the installed units restart them.
  const std::string copy = home + "/.local/opt/pelkDrive";
  installed_ = copy + "/bin/pelkDrive";
  const std::string supervisor = copy + "/bin/pelkos-supervisor";
  const std::string daemon = copy + "/bin/pelkos-daemon";
  const std::string smb = copy + "/bin/pelkos-smb";
  // systemd splits an Environment= line at spaces, so these paths must hold none. The text begins
  // and ends with a newline because the unit below sets it straight between its ExecStart and
  // Restart lines.
  const std::string environment = "\nEnvironment=HOME=" + home + " PATH=/usr/bin:/bin PELKOS_DRIVES_DIR=" +
                                  places_.drivesDir() + " PELKOS_STAGE_DIRS=" + home + "/stage\n";
  // In systemd's terms, an agent is started again a second after it ends, unless it ended with 78,
  // and may start five times in ten seconds. One that fails at once starts at about 0, 1, 2, 3 and
  // 4 s, and its sixth start is refused.
  auto unit = [&](const std::string& program) {
    return "[Unit]\nStartLimitIntervalSec=10\nStartLimitBurst=5\n[Service]\nExecStart=" + program +
           environment + "Restart=always\nRestartPreventExitStatus=78\nRestartSec=1\n";
  };
  // The browser: whatever the desktop's opener is handed is kept, one line each.
  const std::string browser = home + "/browser";
  opened_ = home + "/opened";
  // Looks only at whether the four programs can still be run; the units, gateway and trust file
  // are taken as they lie. A daemon that trustItsPrograms put in therefore outlasts a new login.
  const auto kept = [&] {
    for (const std::string& program : {installed_, supervisor, daemon, smb})
      if (::access(program.c_str(), X_OK) != 0) return false;
    return true;
  };
  // A fresh copy: the programs, the gateway, the units and the person's trust file laid in the home.
  const auto lay = [&] {
    // The folders are made first because the copies and files after them go inside. The chain
    // stops at the first step that fails, and the caller reports it as one step.
    return steps_.run({"/bin/mkdir", "-p", copy + "/bin", copy + "/Resources", copy + "/share/systemd/user",
                       browser}) == 0 &&
           steps_.run({"/bin/cp", PELK_DRIVE_PROGRAM, installed_}) == 0 &&
           steps_.run({"/bin/cp", PELK_SUPERVISOR_PROGRAM, supervisor}) == 0 &&
           steps_.run({"/bin/cp", PELKOS_DAEMON_PATH, daemon}) == 0 &&
           steps_.run({"/bin/cp", PELKOS_SMB_PATH, smb}) == 0 &&
           steps_.run({"/bin/cp", PELK_FINDER_PATH, copy + "/bin/pelk-finder"}) == 0 &&
           platform::replace_file(copy + "/Resources/gateway-url", shared.gateway).ok() &&
           platform::replace_file(copy + "/share/systemd/user/pelkos-daemon.service", unit(daemon)).ok() &&
           platform::replace_file(copy + "/share/systemd/user/pelkos-smb.service", unit(smb)).ok() &&
           platform::replace_file(browser + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened_ + "'\n",
                                  0700)
               .ok() &&
           // The person's trust file, there and naming no program: the copy carries only the
           // programs the scenario runs, so its first start could list none, and the daemon
           // serves the scenario's own requests as it serves an untrusted copy's.
           steps_.run({"/bin/mkdir", "-p", "-m", "700", home + "/.config/pelkDrive"}) == 0 &&
           platform::replace_file(home + "/.config/pelkDrive/trust", "", 0600).ok();
  };
  const bool installed =
      install == CopyInstall::kept
          ? check(kept(), "the program's copy is installed" + who + " as the last session left it")
          : check(lay(), "the program is installed" + who + " with its gateway, the supervisor, the daemon, the SMB " +
                             "server, pelk-finder and the agents' units");
  // The browser's folder leads PATH, so its xdg-open is found before the system's. Qt offers its
  // accessible tree without an assistive tool running only because of the ALWAYS_ON variable, and
  // the scenario reads the windows through that tree. handLink gives the same environment to a
  // second start, which has to meet the first on this bus.
  env_ = {"HOME=" + home, "XDG_RUNTIME_DIR=" + places_.runtime(), "PATH=" + browser + ":/usr/bin:/bin:/usr/sbin:/sbin",
          "LANG=C.UTF-8", "DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1",
          "DBUS_SESSION_BUS_ADDRESS=" + session, "DBUS_SYSTEM_BUS_ADDRESS=" + shared.systemBus, "PELK_APP_DEBUG=1"};
  // The program's leaks are checked where it runs alone (the tray's program test, with Mesa's GL
  // kept loaded to its end by LD_PRELOAD); here that preload would reach its children, gio's
  // mount among them, and end them in their own leak check, so none is given and, without it, the
  // leaks of the GL libraries it unloads cannot be named: the program's leak check is off.
  // Off whether or not the run gave options of its own.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The sanitizer lets the last setting of an option win, so this one goes after the run's own:
  // "halt_on_error=1" becomes "halt_on_error=1:detect_leaks=0".
  env_.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : std::string()) + "detect_leaks=0");
  // The notification server is checked above but has no part in this, so a scenario can go on
  // without it.
  ready_ = installed && keyring_ > 0 && watcher_->serving() && (!files_ || files_->ready());
}

Computer::~Computer() {
  if (loggedOut_) return;
  if (program_ > 0) quitProgram();
  const std::string who = places_.computer.empty() ? std::string() : " on " + places_.computer;
  // The agents end with the supervisor, which the program's first start started.
  const pid_t pid = supervisorPid(places_.runtime());
  // kill takes 0 and negative numbers to mean groups of processes, so the pid is tested first.
  if (pid > 0) ::kill(pid, SIGTERM);
  // A computer whose program was never started has no supervisor to wait for. In the wait, signal
  // 0 sends nothing and kill fails once the process is gone.
  if (starts_ > 0)
    check(pid > 0 && spinFor([&] { return ::kill(pid, 0) != 0; }, 30),
          "the supervisor ends" + who + ", and its agents with it");
  files_.reset();
  watcher_.reset();
  desktop::testing::endTied(dunst_);
  desktop::testing::endTied(keyring_);
  desktop::testing::endTied(bus_);
}

std::vector<std::string> Computer::agentPrograms() const {
  const std::string bin = places_.home() + "/.local/opt/pelkDrive/bin/";
  // logOut kills in this order, so the supervisor is gone before it could start a killed agent
  // again.
  return {bin + "pelkos-supervisor", bin + "pelkos-daemon", bin + "pelkos-smb"};
}

// Ends the login the hard way: the display and the bus are taken from a running program, which
// must then end by itself. Without `killAgents` the agents are left running while their runtime
// folder is detached. The object is afterwards good for little but its places, which logInAgain
// reads.
void Computer::logOut(bool killAgents) {
  const std::string who = places_.computer.empty() ? std::string() : " on " + places_.computer;
  if (killAgents) {
    std::vector<pid_t> killed;
    for (const std::string& program : agentPrograms())
      for (pid_t pid : processesOf(program))
        if (::kill(pid, SIGKILL) == 0) killed.push_back(pid);
    // At least one agent must have been killed, or the step would pass with none running. A zombie
    // counts as ended, because reaping these processes is not this one's task.
    check(!killed.empty() && spinFor([&] {
            return std::none_of(killed.begin(), killed.end(), [](pid_t pid) { return runningProcess(pid); });
          }),
          "logged out" + who + ": the agents are killed");
  }
  // Here the bus goes before the notification server and the keyring, unlike in the destructor, so
  // that the program meets a session that vanishes and not one wound down around it.
  files_.reset();
  watcher_.reset();
  x_.reset();
  desktop::testing::endTied(bus_);
  desktop::testing::endTied(dunst_);
  desktop::testing::endTied(keyring_);
  if (program_ > 0) {
    int status = -1;
    // A relaunched program is not this process's child, so waitpid cannot tell of it and /proc is
    // asked. The exit status is not judged, as a program that loses its display may well end with
    // an error.
    const bool ended = relaunched_ ? spinFor([&] { return !runningProcess(program_); })
                                   : spinFor([&] { return ::waitpid(program_, &status, WNOHANG) == program_; });
    if (!ended) {
      ::kill(program_, SIGKILL);
      if (!relaunched_) ::waitpid(program_, nullptr, 0);
    }
    check(ended, "logged out" + who + ": the program ends with its X server and session bus");
    program_ = -1;
  }
  // As logind does: the folder's file system is detached at once, whatever still holds it.
  const std::string run = places_.runtime();
  // rmdir succeeds only with the mount off and the folder beneath it empty, so this step also
  // fails if something was left under the mount.
  check(::umount2(run.c_str(), MNT_DETACH) == 0 && ::rmdir(run.c_str()) == 0,
        "logged out" + who + ": the runtime folder is unmounted and removed");
  loggedOut_ = true;
}

std::string Computer::opened() const { return platform::read_file(opened_).value_or(""); }

// Swaps in the trusting build of the daemon and lists the copy's three programs, and this
// executable under the finder's name, in the trust file. Call it before the program starts, since
// a daemon already running would keep its old code.
bool Computer::trustItsPrograms() {
  const std::string bin = installed_.substr(0, installed_.rfind('/'));
  // Taken away first because cp would write into the existing file, which Linux refuses while that
  // program runs.
  if (::unlink((bin + "/pelkos-daemon").c_str()) != 0) return false;
  if (steps_.run({"/bin/cp", PELKOS_DAEMON_TRUSTING_PATH, bin + "/pelkos-daemon"}) != 0) return false;
  // The path is taken to run from the first slash that follows a space to the end of the line.
  // Lines whose program no longer exists, as when an earlier run's work folder was removed, are
  // dropped instead of piling up.
  const auto stillThere = [](const std::string& line) {
    const size_t path = line.find(" /");
    return path != std::string::npos && ::access(line.c_str() + path + 1, F_OK) == 0;
  };
  // This program's own line is written anew: a rebuild changes its digest.
  const std::string self = pelk::testing::realPath("/proc/self/exe");
  const auto kept = [&](const std::string& line) { return stillThere(line) && !line.ends_with(" " + self); };
  return pelk::testing::putTrustLines(PELK_TEST_TRUST_FILE, kept,
                                {pelk::testing::trustLine("com.omberlux.pelkos", installed_),
                                 pelk::testing::trustLine("pelkos-daemon", bin + "/pelkos-daemon"),
                                 pelk::testing::trustLine("pelkos-smb", bin + "/pelkos-smb"),
                                 pelk::testing::trustLine("com.omberlux.pelkos.finder", self)});
}

// An empty `program` means the installed copy. Every start gets an error file of its own,
// program-1.err and so on, which programLog joins in that order. The destructor also reads the
// count, to know whether a supervisor should be running.
bool Computer::startProgram(const std::string& program) {
  const std::string err = places_.home() + "/program-" + std::to_string(++starts_) + ".err";
  program_ = pelk::testing::spawn_program({program.empty() ? installed_ : program}, env_, places_.home(), err);
  return check(program_ > 0, "the program starts" +
                                 (places_.computer.empty() ? std::string() : " on " + places_.computer));
}

// With no program running this is false and records no step, so it may be called again after the
// program has ended.
bool Computer::quitProgram() {
  if (program_ <= 0) return false;
  if (relaunched_) {
    // Another process reaps it, so its exit status cannot be read here; gone (or a zombie) is ended.
    ::kill(program_, SIGTERM);
    const pid_t pid = std::exchange(program_, -1);
    relaunched_ = false;
    const bool ended = spinFor([&] { return !runningProcess(pid); }, 60);
    if (!ended) ::kill(pid, SIGKILL);
    return check(ended, "SIGTERM ends the relaunched program");
  }
  ::kill(program_, SIGTERM);
  int status = -1;
  // With WNOHANG, waitpid gives 0 while the program runs and its pid once it has ended, which also
  // reaps it and fills in `status`.
  const bool quit = spinFor([&] { return ::waitpid(program_, &status, WNOHANG) == program_; }, 60);
  if (!quit) {
    ::kill(program_, SIGKILL);
    ::waitpid(program_, nullptr, 0);
  }
  program_ = -1;
  // Dying of the signal is not enough: WIFEXITED is false then, so the program has to handle
  // SIGTERM and exit with 0 itself.
  return check(quit && WIFEXITED(status) && WEXITSTATUS(status) == 0, "SIGTERM ends the program with 0");
}

// Call it after an action that makes the program start itself again. It works for a program this
// process started, because the old one's exit status is read; for one that was already relaunched
// it gives false.
bool Computer::followRelaunch(int seconds) {
  if (program_ <= 0 || relaunched_) return false;
  int status = -1;
  const bool quit = spinFor([&] { return ::waitpid(program_, &status, WNOHANG) == program_; }, seconds);
  const pid_t old = program_;
  if (!check(quit && WIFEXITED(status) && WEXITSTATUS(status) == 0, "the program quits with 0 to start again")) {
    // A program that never quit stays in `program_`, so quitProgram can still end it. One that
    // quit with another status has been reaped, and its pid is forgotten because it may come to
    // name some other process.
    if (!quit) return false;
    program_ = -1;
    return false;
  }
  program_ = -1;
  // The relaunch waits for the old process to be gone, then runs the copy's program: the one
  // process whose program is the installed one.
  pid_t found = -1;
  const bool up = spinFor([&] {
    found = processOf(installed_, old);
    return found > 0;
  }, seconds);
  if (!check(up, "the program starts again from " + installed_)) return false;
  program_ = found;
  relaunched_ = true;
  return true;
}

std::string Computer::programLog() const {
  std::string out;
  for (int i = 1; i <= starts_; ++i)
    out += platform::read_file(places_.home() + "/program-" + std::to_string(i) + ".err").value_or("");
  return out;
}

std::string Computer::daemonLog() const {
  return platform::read_file(places_.home() + "/.local/share/pelkDrive/daemon.log").value_or("");
}

void Computer::noteLogs(const std::string& who) const {
  // The end of what the program said, where the step that failed is.
  const std::string said = programLog();
  // Keeps the last 60000 bytes: of a log of 75000, the note starts at byte 15000, which may be in
  // the middle of a line.
  steps_.note("   the program" + who + " said:\n" + said.substr(said.size() > 60000 ? said.size() - 60000 : 0));
  // And the daemon, whose answers the program only words.
  const std::string daemon = daemonLog();
  steps_.note("   the daemon" + who + " said:\n" + daemon.substr(daemon.size() > 20000 ? daemon.size() - 20000 : 0));
}

// ---- The desktop ----

PersonDesktop::PersonDesktop(ScenarioReport& steps, DesktopPlaces places, bool fileManagerStandIn) : steps_(steps) {
  // Each part needs the one before it: the store's endpoint goes into the gateway's options, and
  // the gateway's address into the first computer's files. A display, store or gateway that does
  // not start ends the constructor.
  std::string why;
  if (auto x = design::Xvfb::start(1280, 800, &why)) x_.emplace(std::move(*x));
  if (!check(x_.has_value(), "an X server runs " + why)) return;
  // The bus that dbus-run-session put around this process. The first computer uses it, while an
  // added one starts its own.
  const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!check(session != nullptr, "the scenario has a session bus")) return;
  ::setenv("DISPLAY", x_->display().c_str(), 1);
  system_ = std::make_unique<desktop::testing::SecretServiceBus>(false);
  check(!system_->address().empty(), "a private bus stands in for the system bus " + system_->why());

  ::mkdir((places.work + "/gateway").c_str(), 0700);
  // The store the gateway leases the daemons' credentials for, as the real gateway does: a
  // read-only drive credential and a workspace one for each device's uploads.
  if (!check(store_.start(&why), "an object store runs " + why)) return;
  standin::Options options;
  options.db_path = places.work + "/gateway/standin.db";
  options.store_endpoint = store_.server->endpoint();
  options.storage_layout = 2;
  options.scope = "object-read-only";
  options.workspace = true;
  gateway_ = standin::Standin::start(std::move(options), &why);
  if (!check(gateway_ != nullptr, "the gateway stand-in runs " + why)) return;
  gateway_->add_person({"id_ana", "ana@example.test", std::string("Ana"), {}, {}, {}, {}});
  gateway_->add_org(kOrg, "Acme");
  gateway_->add_member(kOrg, "id_ana", "member");
  // Acme has an owner, so a computer of Ana's waiting for approval is told someone can approve it
  // and asks after its standing every 3 s; alone in it, Ana's first computer would ask once a
  // minute, as nobody could end its wait, and see the approval up to a minute late.
  gateway_->add_person({"id_olu", "olu@example.test", std::string("Olu"), {}, {}, {}, {}});
  gateway_->add_member(kOrg, "id_olu", "owner");

  shared_ = {x_->display(), system_->address(), gateway_->base()};
  computers_.push_back(
      std::make_unique<Computer>(steps_, std::move(places), shared_, std::string(session), fileManagerStandIn));
  ready_ = computers_.front()->ready() && !system_->address().empty();
}

PersonDesktop::~PersonDesktop() {
  // Noted before any computer is ended, so the tail of each log shows the failed step and not the
  // shutdown after it.
  if (steps_.failed())
    for (const auto& c : computers_)
      c->noteLogs(c->places().computer.empty() ? std::string() : " on " + c->places().computer);
  // Each computer quits its program and its agents end, before the gateway and the store they call.
  while (!computers_.empty()) computers_.pop_back();
  gateway_.reset();
  system_.reset();
}

// `ended` must be a computer of this desktop that has been through logOut, which freed its runtime
// folder. It is destroyed when the new one takes its place in the list, so the caller has to go on
// with the returned reference.
Computer& PersonDesktop::logInAgain(Computer& ended) {
  const auto at = std::find_if(computers_.begin(), computers_.end(), [&](const auto& c) { return c.get() == &ended; });
  // A copy, because the assignment below destroys `ended` and its places with it.
  const DesktopPlaces places = ended.places();
  check(freshRuntimeFolder(places), "logged in again: a fresh runtime folder at " + places.runtime());
  *at = std::make_unique<Computer>(steps_, places, shared_, std::string(), true, CopyInstall::kept);
  return **at;
}

// The new computer's home must be one that enterDesktop laid out. References to earlier computers
// stay good, since the list holds pointers and growing it moves only those.
Computer& PersonDesktop::addComputer(const std::string& name) {
  computers_.push_back(std::make_unique<Computer>(steps_, places().other(name), shared_, std::string()));
  return *computers_.back();
}

// `registered` is how many icons the watcher should list by now, and the last of that many is
// taken: 1 gives index 0, and 2 gives index 1.
ProgramTray PersonDesktop::tray(Computer& computer, AccessibleTree& tree, int registered) {
  need(spinFor([&] { return computer.watcher().items().size() >= registered; }), "the tray icon registers");
  return ProgramTray{tree, computer.watcher(), computer.watcher().items().value(registered - 1)};
}

// Starts the installed program a second time with the link as its argument and waits for that
// process alone. Its 0 says nothing of what the running program then does with the link, which the
// caller must look for.
bool PersonDesktop::handLink(Computer& computer, const std::string& link, const std::string& what) {
  const std::string home = computer.places().home();
  const pid_t second = pelk::testing::spawn_program({computer.installed(), link}, computer.env(), home,
                                                    home + "/link-" + std::to_string(++links_) + ".err");
  int status = -1;
  return check(second > 0 && spinFor([&] { return ::waitpid(second, &status, WNOHANG) == second; }) &&
                   WIFEXITED(status) && WEXITSTATUS(status) == 0,
               what);
}

void PersonDesktop::signInAtBrowser(Computer& computer, ProgramTray& tray, const std::string& identity) {
  need(tray.show(), "a click on the icon shows the tray, read through its accessible tree");
  need(tray.waitForNamed(QStringLiteral("Sign in"), true).has_value(), "signed out, the tray shows the sign-in panel");
  // Taken before the press, so that a page opened by an earlier sign-in is not mistaken for this
  // one's.
  const size_t before = computer.opened().size();
  need(tray.pressNamed(QStringLiteral("Sign in")), "Sign in is pressed");
  playBrowser(computer, before, identity);
}

void PersonDesktop::playBrowser(Computer& computer, size_t openedBefore, const std::string& identity) {
  // The browser gets the page; the stand-in plays the provider and the gateway's return page, and
  // the desktop hands the link to a second start of the program.
  std::string page;
  need(spinFor([&] {
         page = computer.opened().substr(openedBefore);
         return page.find("code_challenge=") != std::string::npos;
       }),
       "the browser is handed the sign-in page");
  // The opener writes one address a line, so the page ends at the first newline. Both values must
  // come from this very page: under PKCE a code can be redeemed only with the secret behind its
  // challenge, and the state ties the answer to the request the program made.
  const QUrlQuery query(QUrl(QString::fromStdString(page.substr(0, page.find('\n')))));
  const standin::MintedCode minted =
      gateway_->mint_code(identity, query.queryItemValue(QStringLiteral("code_challenge")).toStdString(),
                          query.queryItemValue(QStringLiteral("state")).toStdString());
  if (!handLink(computer, minted.callback_url, "the link's start hands it to the running program and ends with 0"))
    throw Stopped{};
}

// Stops short of the approval. The caller approves the device returned and then calls
// waitSignedIn, as signIn does.
std::string PersonDesktop::enrol(Computer& computer, ProgramTray& tray, const std::string& identity) {
  signInAtBrowser(computer, tray, identity);
  return waitEnrolled();
}

std::string PersonDesktop::waitEnrolled() {
  // A new device waits for approval, asking after its standing: "/v1/devices/<id>/standing". The
  // device is the one that is not approved anywhere yet (another computer of the person's may be
  // asking after its own).
  std::string device;
  need(spinFor([&] {
         for (const standin::Logged& r : gateway_->requests("devices/{id}/standing")) {
           const std::string prefix = "/v1/devices/";
           // In "/v1/devices/dev_7/standing" the prefix takes 12 characters and the next slash is
           // at 17, so the id is the 5 characters between, "dev_7".
           const size_t end = r.target.find('/', prefix.size());
           if (!r.target.starts_with(prefix) || end == std::string::npos) continue;
           const std::string id = r.target.substr(prefix.size(), end - prefix.size());
           // A device that already has a session has been approved and is passed over. If several
           // are still waiting, the last one listed is returned.
           if (gateway_->app_sessions(id).empty()) device = id;
         }
         return !device.empty();
       }),
       "the program enrols this computer at the gateway and waits for its approval");
  return device;
}

// The gateway is asked first, because a missing sign-in panel proves little alone: a closed tray
// shows none either. The device has to be approved before this is called.
void PersonDesktop::waitSignedIn(ProgramTray& tray, const std::string& device) {
  need(spinFor([&] { return !gateway_->app_sessions(device).empty(); }), "once approved, it opens a device session");
  need(spinFor([&] { return !tray.tree.named(kProgramName, QStringLiteral("Sign in")); }),
       "signed in, the sign-in panel is gone");
  passFirstRun(tray);
}

void PersonDesktop::passFirstRun(ProgramTray& tray) {
  const AccessibleTree& tree = tray.tree;
  auto shows = [&](const std::function<bool(const QString&)>& matches) {
    return tree.find(kProgramName, matches).has_value();
  };
  // Each key is pressed once: a second press while the card is still going would land on the next
  // card's key of the same name.
  auto pressOnce = [&](const std::function<bool(const QString&)>& matches) {
    // Looks at the tree once and does not wait; the repeats come from the spinFor calls around it.
    for (const AccessibleTree::Node& node : tree.shown(kProgramName))
      if (node.enabled && matches(node.name) && tree.press(node)) return true;
    return false;
  };
  // The waiting card's quiet key starts with "Use " too; the storage card's key is "Use <disk>".
  auto useKey = [](const QString& n) { return n.startsWith(QStringLiteral("Use ")) && n != "Use a different account"; };
  auto allSetKey = [](const QString& n) { return n == "Open in Files" || n == "Make a drive" || n == "Done"; };
  // The all-set card is recognised by this item and not by its key, and the first run counts as
  // over once the item is gone.
  auto allSet = [](const QString& n) { return n == "Show me around"; };

  // A window that saw the approval greets it ("You're in.") before the storage card; one made
  // after the sign-in starts on the storage card.
  bool greeted = false;
  // `greeted` turns true only when Continue took the press, so a press that failed is made again
  // and one that worked is not.
  const bool storage = spinFor([&] {
    if (shows(useKey)) return true;
    if (!greeted && shows([](const QString& n) { return n == "You're in."; }))
      greeted = pressOnce([](const QString& n) { return n == "Continue"; });
    return false;
  });
  // A step that fails says what the program showed, where the card that stood in the way is.
  auto needShown = [&](bool ok, const std::string& what) {
    // Items that are off are marked, as in "Continue | Use Disk (off)", which tells a key that was
    // missing from one that could not be pressed yet.
    if (check(ok, what)) return;
    std::string names;
    for (const AccessibleTree::Node& n : tree.shown(kProgramName))
      if (!n.name.isEmpty()) names += (names.empty() ? "" : " | ") + n.name.toStdString() + (n.enabled ? "" : " (off)");
    steps_.note("   the program showed: " + names + "\n");
    throw Stopped{};
  };
  needShown(storage, "signed in, the window's first run shows its storage card" +
                         std::string(greeted ? ", after Continue under You're in." : ""));
  // The key is off until the disk is measured, which the accessible tree does not always say: a
  // press that did nothing is made again, as a person presses once more.
  const bool used = spinFor([&] {
    // One try is a press and then up to 5 s for the all-set card. A further press needs a Use key
    // that still shows, so it cannot land on the next card. The outer limit is read only between
    // tries and may be overrun by those 5 s.
    if (!pressOnce(useKey)) return false;
    return spinFor([&] { return shows(allSetKey) && shows(allSet); }, 5);
  });
  needShown(used, "the storage card's Use key is pressed once its disk is measured, and the all-set card shows");
  needShown(spinFor([&] { return pressOnce(allSetKey); }), "the all-set card's key is pressed");
  needShown(spinFor([&] { return !shows(allSet); }), "the first run ends");
}

void PersonDesktop::mountFromTray(const Computer& computer, ProgramTray& tray, const QString& name,
                                  const std::string& driveID) {
  need(tray.pressNamed("Mount " + name), name.toStdString() + "'s Mount is pressed");
  const auto mounted = [&] { return driveMounted(computer.places(), driveID); };
  // The file system decides whether the drive is mounted, not the tray's words. After 10 s without
  // a mount the button is pressed again only if it is still there and on; otherwise the wait just
  // goes on.
  need(spinFor([&] {
         if (spinFor(mounted, 10)) return true;
         if (const auto mount = tray.tree.named(kProgramName, "Mount " + name); mount && mount->enabled)
           (void)tray.tree.press(*mount);
         return false;
       }),
       name.toStdString() + " is mounted");
}

void PersonDesktop::signIn(Computer& computer, ProgramTray& tray) {
  const std::string device = enrol(computer, tray);
  gateway_->approve_device(device, kOrg);
  waitSignedIn(tray, device);
}

void onPersonDesktop(ScenarioReport& steps, const DesktopPlaces& places,
                     const std::function<void(PersonDesktop&)>& body,
                     const std::function<void(PersonDesktop&)>& after, CopysDaemon daemon) {
  PersonDesktop desk(steps, places);
  // Settled before the program starts, because its first start brings up the supervisor and with
  // it the daemon that is swapped here.
  const bool trusted = daemon == CopysDaemon::plain ||
                       desk.check(desk.first().trustItsPrograms(),
                                  "the trust file lists the installed copy's daemon, SMB server and program");
  if (desk.ready() && trusted && desk.startProgram()) {
    try {
      body(desk);
    } catch (const Stopped&) {
    }
  }
  // Done whether the body finished, stopped or never ran, so `after` sees the logs and files as
  // the ended program left them. It has to cope with a desktop on which nothing happened.
  desk.quitProgram();
  if (after) after(desk);
}

int runScenarioProgram(int argc, char** argv, const ScenarioProgram& program, DesktopPlaces& places,
                       std::ofstream& report, ScenarioReport& steps, const AsPerson* asPerson) {
  // Expects, after the executable, the mode, the verb and WORK; anything else gives 2, which sets
  // a wrong call apart from a failed scenario's 1.
  if (argc != 4 || std::string(argv[2]) != program.verb) {
    std::fprintf(stderr, "usage: %s --namespace|--scenario %s WORK\n", program.name, program.verb.c_str());
    return 2;
  }
  const std::string mode = argv[1];
  places.work = argv[3];
  // Both runs write to this one report, so it is opened for appending; otherwise the second would
  // wipe out the steps of the first.
  report.open(places.work + "/report", std::ios::app);
  if (mode == "--namespace") {
    std::vector<DesktopPlaces> computers = program.computers ? program.computers(places) : std::vector<DesktopPlaces>{};
    // Put first because enterDesktop takes the first computer as the session's.
    computers.insert(computers.begin(), places);
    return enterDesktop(steps, computers, program.verb, program.drives, asPerson);
  }
  if (mode != "--scenario") return 2;
  // QCoreApplication keeps a reference to the count and to the argument array, so both are locals
  // that outlive it. It gets only a program name, and the scenario's own arguments never reach Qt.
  int qtArgc = 1;
  std::string name = program.name;
  char* qtArgv[] = {name.data(), nullptr};
  QCoreApplication app(qtArgc, qtArgv);
  program.flow();
  return steps.failed() ? 1 : 0;
}

bool PersonDesktop::pointAt(const AccessibleTree& tree, const AccessibleTree::Node& node) {
  const auto middle = tree.middle(node);
  return middle &&
         run({"/usr/bin/xdotool", "mousemove", std::to_string(middle->first), std::to_string(middle->second)}) == 0;
}

// Makes a real pointer click at the item's middle where press goes through the accessible tree.
// The place is read once, as soon as the item is on and has one, so an item still moving may be
// missed.
bool PersonDesktop::clickWhere(const AccessibleTree& tree, const std::function<bool(const QString&)>& matches) {
  std::optional<std::pair<int, int>> at;
  return spinFor([&] {
           const auto node = tree.find(kProgramName, [&](const QString& n) { return matches(n); });
           if (node && node->enabled) at = tree.middle(*node);
           return at.has_value();
         }) &&
         run({"/usr/bin/xdotool", "mousemove", std::to_string(at->first), std::to_string(at->second), "click", "1"}) ==
             0;
}

// The keys go to whatever has the focus, so the field must be focused first. Select-all and
// BackSpace empty it before the new text is typed.
bool PersonDesktop::typeOver(const std::string& text) {
  return run({"/usr/bin/xdotool", "key", "ctrl+a", "BackSpace"}) == 0 &&
         run({"/usr/bin/xdotool", "type", "--delay", "30", text}) == 0;
}

bool PersonDesktop::picture(const Computer& computer, const std::string& folder, const std::string& name) {
  // Kept whole, as "DISPLAY=:7", since env takes it in that form ahead of the command. The picture
  // is then of this computer's screen, whichever display this process itself uses.
  std::string display;
  for (const std::string& e : computer.env())
    if (e.starts_with("DISPLAY=")) display = e;
  (void)platform::make_private_folder(folder);
  return check(run({"/usr/bin/env", display, PELK_SCREEN_PICTURE, folder + "/" + name + ".png"}) == 0,
               "a picture of the screen: " + name);
}

bool PersonDesktop::pictureWhenStill(const AccessibleTree& tree, const QString& app, const QString& item,
                                     const std::string& folder, const std::string& name) {
  std::optional<AccessibleTree::Box> last;
  QElapsedTimer since;
  const bool still = spinFor([&] {
    const auto node = tree.named(app, item);
    const auto box = node ? tree.extents(*node) : std::nullopt;
    const bool same = box && last && box->x == last->x && box->y == last->y && box->width == last->width &&
                      box->height == last->height;
    // Any move, any change of size or a missing item starts the clock anew, and 600 ms without one
    // counts as still. The first look has nothing to compare with and always comes through here,
    // so the timer is running before it is read.
    if (!same) {
      last = box;
      since.restart();
      return false;
    }
    return since.elapsed() >= 600;
  });
  // Not standing still is only noted; the picture is taken all the same and alone decides the
  // result.
  if (!still) steps_.note("   " + item.toStdString() + " never stood still for the picture " + name + "\n");
  return picture(folder, name);
}

std::optional<uint32_t> PersonDesktop::commonColour(const AccessibleTree::Box& box) {
  std::string display;
  for (const std::string& e : env())
    if (e.starts_with("DISPLAY=")) display = e;
  const std::string file = places().work + "/common-colour.png";
  // Left, top, width and height: a box at 10, 20 of 300 by 40 gives "10,20,300,40".
  const std::string crop = std::to_string(box.x) + "," + std::to_string(box.y) + "," + std::to_string(box.width) + "," +
                           std::to_string(box.height);
  if (run({"/usr/bin/env", display, PELK_SCREEN_PICTURE, file, "--crop", crop}) != 0) return std::nullopt;
  const QImage image(QString::fromStdString(file));
  if (image.isNull()) return std::nullopt;
  // Counts by colour alone: the mask takes the alpha byte off, so 0xff1e90ff is counted as
  // 0x1e90ff. The map is in order of colour and max_element keeps the first of equals, so a tie
  // goes to the lowest value.
  std::map<uint32_t, int> counts;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) & 0xffffffu];
  const auto most = std::max_element(counts.begin(), counts.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  if (most == counts.end()) return std::nullopt;
  return most->first;
}

void PersonDesktop::needShown(const AccessibleTree& tree, bool ok, const std::string& what) {
  if (check(ok, what)) return;
  std::string names;
  for (const AccessibleTree::Node& n : tree.shown(kProgramName))
    if (!n.name.isEmpty()) names += (names.empty() ? "" : " | ") + n.name.toStdString();
  steps_.note("   the program showed: " + names + "\n");
  throw Stopped{};
}

// A single look with no waiting; a caller that expects the item to appear later has to repeat it.
bool PersonDesktop::pressFirst(const AccessibleTree& tree, const std::function<bool(const QString&)>& matches) {
  for (const AccessibleTree::Node& n : tree.shown(kProgramName))
    if (n.enabled && matches(n.name) && tree.press(n)) return true;
  return false;
}

// Tells keys of one name apart by the heading before them: among "Work", "Mount", "Design",
// "Mount", the heading "Design" leads to the second Mount. The search runs on to the end of the
// list, so the heading's own part must have such a key.
bool PersonDesktop::pressAfter(const AccessibleTree& tree, const QString& heading, const QString& name) {
  bool past = false;
  for (const AccessibleTree::Node& n : tree.shown(kProgramName)) {
    if (n.name == heading) past = true;
    else if (past && n.enabled && n.name == name && tree.press(n)) return true;
  }
  return false;
}

std::optional<std::string> PersonDesktop::smbCommandLine(const Computer& computer, const std::string& driveID,
                                                         const std::string& folder) {
  const desktop::AppPlaces places = desktop::AppPlaces::forHome(computer.places().home(), computer.places().runtime());
  std::optional<std::string> share;
  std::string password;
  // The share's name and the password come from files that may not be written yet soon after a
  // start, so both are read again until they are there.
  if (!spinFor([&] {
        share = mounting::shareNameForDrive(driveID, platform::read_file(places.smbShares()).value_or(""));
        password = mounting::readSharePassword(places).value_or("");
        return share && !password.empty();
      }))
    return std::nullopt;
  // The password goes to smbclient in a file only its owner can read, since a command line can be
  // read in the process list.
  const std::string auth = computer.places().home() + "/smb.auth";
  ::mkdir(folder.c_str(), 0700);
  if (!platform::replace_file(auth, "username = " + std::string(mounting::kSmbUser) + "\npassword = " + password + "\n",
                              0600)
           .ok())
    return std::nullopt;
  // Callers add -c and their command to this. smbclient looks for local files in the current
  // folder, hence the cd, which lets put and get use bare names. The quoted parts must hold no
  // single quote themselves.
  return "cd '" + folder + "' && smbclient '//127.0.0.1/" + *share + "' -p " + std::to_string(mounting::smbPort(places)) +
         " -A '" + auth + "' -m SMB3";
}

bool PersonDesktop::putOnDrive(const Computer& computer, const std::string& driveID, const std::string& name,
                               const std::string& bytes, const std::string& what) {
  const std::string put = computer.places().home() + "/put";
  // Comes before the file is written, because it also makes the folder the file goes into.
  const auto smb = smbCommandLine(computer, driveID, put);
  if (!smb) return check(false, what + ": the SMB server never served the drive's share");
  if (!platform::replace_file(put + "/" + name, bytes).ok())
    return check(false, what + ": the file to put could not be written");
  // The name is unquoted inside smbclient's own command, so it must hold no spaces or quotes.
  // Errors are joined to the output so that a failed step can show them.
  const auto r = pelk::testing::run_command(*smb + " -c 'put " + name + "' 2>&1");
  return check(r.ok(), what + (r.ok() ? "" : " " + r.out));
}

std::optional<std::string> PersonDesktop::readFromDrive(const Computer& computer, const std::string& driveID,
                                                        const std::string& name) {
  const std::string got = computer.places().home() + "/got";
  const auto smb = smbCommandLine(computer, driveID, got);
  if (!smb) return std::nullopt;
  ::unlink((got + "/" + name).c_str());
  if (!pelk::testing::run_command(*smb + " -c 'get " + name + "' 2>&1").ok()) return std::nullopt;
  // An earlier copy was removed before the get, so these bytes can only be from this one. An empty
  // file on the drive gives an empty string, while no value means it could not be fetched or read.
  auto bytes = platform::read_file(got + "/" + name);
  return bytes.ok() ? std::optional<std::string>(*bytes) : std::nullopt;
}

}  // namespace pelk::spine::testing
