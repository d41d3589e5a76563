// pelk-tray-scenario: the application's own program used through its tray as a person would, the
// whole way, in namespaces of its own.
//   pelk-tray-scenario --namespace tray WORK   (as root, in a fresh network and mount namespace)
// brings the loopback interface up, lays a tmpfs over /Volumes and a home with one drive under
// WORK, then runs itself under dbus-run-session (a session bus with the desktop's services, the
// SMB client's and the accessibility bus among them):
//   pelk-tray-scenario --scenario tray WORK
// which starts an X server, the session's keyring, a notification server, a StatusNotifierWatcher
// and a file manager stand-in on that bus, the gateway stand-in on loopback, and the program
// installed in ~/.local/opt/pelkDrive with the agent supervisor and the units of the built daemon
// and SMB server. Then, through the tray's accessible tree only (the buttons pressed by their
// accessible names, as a screen reader's user presses them): signed out, the tray shows the
// sign-in panel; Sign in opens the browser, which the scenario plays at the stand-in, and the
// link comes back through a second start of the program; once the gateway approves the device
// the panel goes; the Drives tab lists the drive, Mount mounts it and Open in Files hands its
// folder to the file manager; a file deleted on the drive shows in the Trash tab, and Restore
// puts it back on the drive and takes its row away. Every check is one line of WORK/report ("ok:
// ..." or "FAIL: ..."); the exit status is 0 when every check passed. Everything started is ended
// and the drive unmounted at the end.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/design/render/xvfb.h"
#include "app/spine/agents/testing/supervisor_pid.h"
#include "app/spine/mounting/testing/scenario_steps.h"
#include "app/views/tray/testing/accessible_tree.h"
#include "app/views/tray/testing/file_manager_stand_in.h"
#include "app/views/tray/testing/status_notifier_watcher.h"
#include "platform/desktop/mounted_shares.h"
#include "platform/desktop/mounter.h"
#include "platform/desktop/process_run.h"
#include "platform/desktop/testing/secret_service_bus.h"
#include "platform/files.h"
#include "testing/bare_key.h"
#include "testing/child_program.h"
#include "tools/gateway-standin/standin.h"

namespace {

using namespace pelk;
using app::views::testing::AccessibleTree;
using app::views::testing::StandInFileManager;
using app::views::testing::StatusNotifierWatcher;

constexpr const char* kDriveID = "01hzx3q9k7abcdefghjkmnpqrs";
constexpr const char* kDriveName = "Work";
constexpr const char* kOrg = "org-acme";
const QString kProgramName = QStringLiteral("pelkDrive");
// A bound on each wait; a passing run never waits one out.
constexpr int kWaitS = 90;

std::string g_work;
std::ofstream g_report;
mounting::testing::ScenarioReport g_steps(g_report);

bool check(bool ok, const std::string& what) { return g_steps.check(ok, what); }

// A step the rest of the flow stands on: when it fails the flow stops there and cleans up.
struct Stopped {};
void need(bool ok, const std::string& what) {
  if (!check(ok, what)) throw Stopped{};
}

std::string home() { return g_work + "/home"; }
std::string runtime() { return g_work + "/run"; }
std::string drivesDir() { return home() + "/.local/share/pelkDrive/drives"; }
std::string mountPoint() { return std::string("/Volumes/pelk/") + kDriveID; }

int run(const std::vector<std::string>& argv) { return g_steps.run(argv); }

std::string self() { return mounting::testing::selfProgram(); }

// --namespace: root, single-threaded, in the new namespaces.
int inNamespace() {
  g_steps.prepareNamespace();
  const std::string root = drivesDir() + "/work";
  for (const std::string& part : {home(), home() + "/.local", home() + "/.local/share", home() + "/.local/share/pelkDrive",
                                  drivesDir(), root, home() + "/stage", runtime()})
    ::mkdir(part.c_str(), 0700);
  check(platform::replace_file(root + "/id", kDriveID).ok() && platform::replace_file(root + "/label", kDriveName).ok() &&
            pelk::testing::bare_drive_key(root, 'w'),
        "the drive Work is laid out");
  g_report.close();
  std::vector<std::string> argv{"/usr/bin/dbus-run-session", "--", self(), "--scenario", "tray", g_work};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<std::string> env{"HOME=" + home(), "XDG_RUNTIME_DIR=" + runtime(), "PATH=/usr/bin:/bin:/usr/sbin:/sbin",
                               "LANG=C.UTF-8"};
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "PELK_APP_DEBUG"})
    if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  ::execve(args[0], args.data(), envp.data());
  std::perror("execve");
  return 1;
}

// Runs the event loop (the stand-ins answer on it) until `holds` or the bound.
bool spinFor(const std::function<bool()>& holds, int seconds = kWaitS) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!holds()) {
    if (std::chrono::steady_clock::now() > until) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    QThread::msleep(50);
  }
  return true;
}

bool mountedHere() {
  std::vector<std::string> shared;
  for (const auto& s : desktop::mountedShares()) shared.push_back(s.path);
  const auto target = desktop::shareBehindLinks(mountPoint(), shared);
  return target && target->starts_with(runtime() + "/gvfs/smb-share:");
}

// The file manager stand-in on the session bus, answering from a thread of its own.
class FileManagerOnSession {
 public:
  explicit FileManagerOnSession(const QString& address) {
    bus_ = QDBusConnection::connectToBus(address, QStringLiteral("file-manager-stand-in"));
    thread_.start();
    standIn_.moveToThread(&thread_);
    ready_ = bus_.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &standIn_,
                                 QDBusConnection::ExportAllSlots) &&
             bus_.registerService(QStringLiteral("org.freedesktop.FileManager1"));
  }
  ~FileManagerOnSession() {
    bus_.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    thread_.quit();
    thread_.wait();
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager-stand-in"));
  }
  bool ready() const { return ready_; }
  std::vector<std::string> calls() { return standIn_.calls(); }

 private:
  QDBusConnection bus_{QStringLiteral("none")};
  QThread thread_;
  StandInFileManager standIn_;
  bool ready_ = false;
};

// The person's tray: the icon clicked when the window is not showing, and its items read and
// pressed through the accessible tree.
struct Tray {
  AccessibleTree& tree;
  StatusNotifierWatcher& watcher;
  QString item;

  // The tray window is on screen once its tab strip is.
  bool open() const { return tree.named(kProgramName, QStringLiteral("Drives")).has_value() ||
                             tree.find(kProgramName, [](const QString& n) { return n.startsWith("Trash"); }); }
  bool show() {
    if (open()) return true;
    watcher.activate(item, 1200, 10);
    return spinFor([&] { return open(); }, 60);
  }
  std::optional<AccessibleTree::Node> waitFor(const std::function<bool(const QString&)>& matches,
                                              bool enabled = false) {
    std::optional<AccessibleTree::Node> found;
    spinFor([&] {
      found = tree.find(kProgramName, [&](const QString& n) { return matches(n); });
      if (found && enabled && !found->enabled) found.reset();
      return found.has_value();
    });
    return found;
  }
  std::optional<AccessibleTree::Node> waitForNamed(const QString& name, bool enabled = false) {
    return waitFor([&](const QString& n) { return n == name; }, enabled);
  }
  bool press(const std::function<bool(const QString&)>& matches) {
    if (!show()) return false;
    const auto node = waitFor(matches, true);
    return node && tree.press(*node);
  }
  bool pressNamed(const QString& name) {
    return press([&](const QString& n) { return n == name; });
  }
};

void stopSupervisor() {
  const pid_t pid = spine::testing::supervisorPid(runtime());
  if (pid > 0) ::kill(pid, SIGTERM);
  check(pid > 0 && spinFor([&] { return ::kill(pid, 0) != 0; }, 30), "the supervisor ends, and its agents with it");
}

void flow(const std::vector<std::string>& env, const std::string& installed, const std::string& opened,
          standin::Standin& gateway, StatusNotifierWatcher& watcher, FileManagerOnSession& files,
          const QString& address);

void theTray() {
  std::string why;
  auto x = design::Xvfb::start(1280, 800, &why);
  if (!check(x.has_value(), "an X server runs " + why)) return;
  const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!check(session != nullptr, "the scenario has a session bus")) return;
  const QString address = QString::fromUtf8(session);
  ::setenv("DISPLAY", x->display().c_str(), 1);
  const pid_t keyring = desktop::testing::startUnlockedKeyring(session, home(), runtime(), why);
  check(keyring > 0, "the session's keyring is unlocked " + why);
  // The notification server the program's notices go to, on the same bus and X server.
  pid_t dunst = desktop::testing::spawnTied({"/usr/bin/dunst"},
                                            {"DISPLAY=" + x->display(), "DBUS_SESSION_BUS_ADDRESS=" + std::string(session),
                                             "HOME=" + home(), "XDG_RUNTIME_DIR=" + runtime(), "PATH=/usr/bin:/bin"},
                                            -1, -1);
  check(dunst > 0, "a notification server runs");
  desktop::testing::SecretServiceBus system(false);
  check(!system.address().empty(), "a private bus stands in for the system bus " + system.why());
  StatusNotifierWatcher watcher(address);
  check(watcher.serving(), "a StatusNotifierWatcher stand-in serves on the session bus");
  FileManagerOnSession files(address);
  check(files.ready(), "a file manager stand-in serves on the session bus");

  ::mkdir((g_work + "/gateway").c_str(), 0700);
  auto gateway = standin::Standin::start_in(g_work + "/gateway", &why);
  if (!check(gateway != nullptr, "the gateway stand-in runs " + why)) return;
  gateway->add_person({"id_ana", "ana@example.test", std::string("Ana"), {}, {}, {}, {}});
  gateway->add_org(kOrg, "Acme");
  gateway->add_member(kOrg, "id_ana", "member");

  // The program installed as a person has it: the copy with its gateway, the supervisor and the
  // agents' units naming the built daemon and SMB server over the home's drives.
  const std::string copy = home() + "/.local/opt/pelkDrive";
  const std::string installed = copy + "/bin/pelkDrive";
  const std::string supervisor = copy + "/bin/pelkos-supervisor";
  const std::string environment = "\nEnvironment=HOME=" + home() + " PATH=/usr/bin:/bin PELKOS_DRIVES_DIR=" +
                                  drivesDir() + " PELKOS_STAGE_DIRS=" + home() + "/stage\n";
  auto unit = [&](const char* program) {
    return "[Unit]\nStartLimitIntervalSec=10\nStartLimitBurst=5\n[Service]\nExecStart=" + std::string(program) +
           environment + "Restart=on-failure\nRestartSec=1\n";
  };
  // The browser: whatever the desktop's opener is handed is kept, one line each.
  const std::string browser = home() + "/browser";
  const std::string opened = home() + "/opened";
  check(run({"/bin/mkdir", "-p", copy + "/bin", copy + "/Resources", copy + "/share/systemd/user", browser}) == 0 &&
            run({"/bin/cp", PELK_DRIVE_PROGRAM, installed}) == 0 &&
            run({"/bin/cp", PELK_SUPERVISOR_PROGRAM, supervisor}) == 0 &&
            platform::replace_file(copy + "/Resources/gateway-url", gateway->base()).ok() &&
            platform::replace_file(copy + "/share/systemd/user/pelkos-daemon.service", unit(PELKOS_DAEMON_PATH)).ok() &&
            platform::replace_file(copy + "/share/systemd/user/pelkos-smb.service", unit(PELKOS_SMB_PATH)).ok() &&
            platform::replace_file(browser + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n", 0700)
                .ok(),
        "the program is installed with its gateway, the supervisor and the agents' units");
  std::vector<std::string> env{"HOME=" + home(), "XDG_RUNTIME_DIR=" + runtime(),
                               "PATH=" + browser + ":/usr/bin:/bin:/usr/sbin:/sbin", "LANG=C.UTF-8",
                               "DISPLAY=" + x->display(), "QT_QPA_PLATFORM=xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1",
                               "DBUS_SESSION_BUS_ADDRESS=" + std::string(session),
                               "DBUS_SYSTEM_BUS_ADDRESS=" + system.address(), "PELK_APP_DEBUG=1"};
  // The program's leaks are checked where it runs alone (the tray's program test, with Mesa's GL
  // kept loaded to its end by LD_PRELOAD); here that preload would reach its children, gio's
  // mount among them, and end them in their own leak check, so none is given and, without it, the
  // leaks of the GL libraries it unloads cannot be named: the program's leak check is off.
  if (const char* v = std::getenv("ASAN_OPTIONS")) env.push_back(std::string("ASAN_OPTIONS=") + v + ":detect_leaks=0");
  // No LD_PRELOAD of the sanitizer's runtime (as a drawing test's child gets): the program's own
  // children, gio's mount among them, would inherit it and end in its leak check.
  const std::string err = home() + "/program.err";
  const pid_t program = pelk::testing::spawn_program({installed}, env, home(), err);
  check(program > 0, "the program starts");

  try {
    flow(env, installed, opened, *gateway, watcher, files, address);
  } catch (const Stopped&) {
  }

  // The program quits; the drive is unmounted and the agents end with the supervisor.
  ::kill(program, SIGTERM);
  int status = -1;
  const bool quit = spinFor([&] { return ::waitpid(program, &status, WNOHANG) == program; }, 60);
  if (!quit) {
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
  }
  check(quit && WIFEXITED(status) && WEXITSTATUS(status) == 0, "SIGTERM ends the program with 0");
  if (g_steps.failed()) {
    // The end of what the program said, where the step that failed is.
    const std::string said = platform::read_file(err).value_or("");
    g_report << "   the program said:\n" << said.substr(said.size() > 60000 ? said.size() - 60000 : 0);
  }
  if (mountedHere()) check(desktop::Mounter::forThisMachine().unmount(mountPoint()).status == 0, "the drive unmounts");
  stopSupervisor();
  desktop::testing::endTied(dunst);
  pid_t kept = keyring;
  desktop::testing::endTied(kept);
}

void flow(const std::vector<std::string>& env, const std::string& installed, const std::string& opened,
          standin::Standin& gatewayRef, StatusNotifierWatcher& watcher, FileManagerOnSession& files,
          const QString& address) {
  standin::Standin* gateway = &gatewayRef;
  AccessibleTree tree(address);
  need(tree.connected(), "the accessibility bus answers " + tree.why().toStdString());
  need(spinFor([&] { return !watcher.items().isEmpty(); }), "the tray icon registers");
  Tray tray{tree, watcher, watcher.items().value(0)};

  // Signed out: the tray's sign-in panel.
  need(tray.show(), "a click on the icon shows the tray, read through its accessible tree");
  need(tray.waitForNamed(QStringLiteral("Sign in"), true).has_value(), "signed out, the tray shows the sign-in panel");

  // Sign in: the browser gets the page; the stand-in plays the provider and the gateway's return
  // page, and the desktop hands the link to a second start of the program.

  need(tray.pressNamed(QStringLiteral("Sign in")), "Sign in is pressed");
  std::string page;
  need(spinFor([&] {
          page = platform::read_file(opened).value_or("");
          return page.find("code_challenge=") != std::string::npos;
        }),
        "the browser is handed the sign-in page");
  const QUrlQuery query(QUrl(QString::fromStdString(page.substr(0, page.find('\n')))));
  const standin::MintedCode minted =
      gateway->mint_code("id_ana", query.queryItemValue(QStringLiteral("code_challenge")).toStdString(),
                         query.queryItemValue(QStringLiteral("state")).toStdString());
  {
    const pid_t second = pelk::testing::spawn_program({installed, minted.callback_url}, env, home(),
                                                      home() + "/second.err");
    int status = -1;
    need(spinFor([&] { return ::waitpid(second, &status, WNOHANG) == second; }) && WIFEXITED(status) &&
              WEXITSTATUS(status) == 0,
          "the link's start hands it to the running program and ends with 0");
  }
  // A new device waits for approval; once the organisation approves it the program is signed in.
  std::string device;
  need(spinFor([&] {
          // The waiting device asks after its standing: "/v1/devices/<id>/standing".
          for (const standin::Logged& r : gateway->requests("devices/{id}/standing")) {
            const std::string prefix = "/v1/devices/";
            const size_t end = r.target.find('/', prefix.size());
            if (r.target.starts_with(prefix) && end != std::string::npos)
              device = r.target.substr(prefix.size(), end - prefix.size());
          }
          return !device.empty();
        }),
        "the program enrols this computer at the gateway and waits for its approval");
  gateway->approve_device(device, kOrg);
  need(spinFor([&] { return !gateway->app_sessions(device).empty(); }), "once approved, it opens a device session");
  need(spinFor([&] { return !tree.named(kProgramName, QStringLiteral("Sign in")); }),
        "signed in, the sign-in panel is gone");

  // Drives: the drive's row; Mount, then Open in Files.
  const QString work = QString::fromUtf8(kDriveName);
  need(tray.press([](const QString& n) { return n == "Drives" || n.startsWith("Drives,"); }), "the Drives tab is pressed");
  need(tray.waitFor([&](const QString& n) { return n.startsWith(work + ", "); }).has_value(),
        "the Drives tab lists the drive Work");
  need(tray.pressNamed("Mount " + work), "its Mount is pressed");
  need(spinFor(mountedHere), "the drive is mounted at " + mountPoint());
  // The row's buttons show under the pointer, as they do for the person.
  const auto row = tray.waitFor([&](const QString& n) { return n.startsWith(work + ", "); });
  const auto middle = row ? tree.middle(*row) : std::nullopt;
  need(middle && run({"/usr/bin/xdotool", "mousemove", std::to_string(middle->first), std::to_string(middle->second)}) == 0,
       "the pointer moves over the drive's row");
  need(tray.pressNamed("Open " + work + " in Files"), "its Open in Files is pressed");
  need(spinFor([&] {
          for (const std::string& c : files.calls())
            if (c.find(kDriveID) != std::string::npos) return true;
          return false;
        }),
        "the file manager is asked to show the drive's folder");
  for (const std::string& c : files.calls()) g_report << "   file manager: " << c << "\n";

  // Trash: a file deleted on the drive shows there; Restore puts it back.
  const std::string file = mountPoint() + "/notes.txt";
  const std::string bytes = "first line\nsecond line\n";
  need(platform::replace_file(file, bytes, 0644).ok(), "notes.txt is written on the drive");
  need(spinFor([&] { return platform::read_file(file).value_or("") == bytes; }), "notes.txt reads back");
  need(::unlink(file.c_str()) == 0 && ::access(file.c_str(), F_OK) != 0, "notes.txt is deleted on the drive");
  need(tray.press([](const QString& n) { return n == "Trash" || n.startsWith("Trash,"); }), "the Trash tab is pressed");
  const auto deleted = tray.waitForNamed(QStringLiteral("notes.txt"));
  need(deleted.has_value(), "the Trash tab lists notes.txt");
  std::optional<AccessibleTree::Node> restore;
  if (deleted)
    for (AccessibleTree::Node& n : tree.shownUnder(*deleted))
      if (n.name == "Restore" && n.enabled) restore = n;
  need(restore && tree.press(*restore), "its Restore is pressed");
  need(spinFor([&] { return platform::read_file(file).value_or("") == bytes; }),
        "notes.txt is back on the drive with its bytes");
  need(spinFor([&] { return !tree.named(kProgramName, QStringLiteral("notes.txt")); }),
        "its row leaves the Trash tab");

}

int scenario() {
  int argc = 1;
  char name[] = "pelk-tray-scenario";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  theTray();
  return g_steps.failed() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::string(argv[2]) != "tray") {
    std::fprintf(stderr, "usage: pelk-tray-scenario --namespace|--scenario tray WORK\n");
    return 2;
  }
  const std::string mode = argv[1];
  g_work = argv[3];
  g_report.open(g_work + "/report", std::ios::app);
  if (mode == "--namespace") return inNamespace();
  if (mode == "--scenario") return scenario();
  return 2;
}
