// pelk-mount-scenario: a drive mounted for real, the whole way, in namespaces of its own.
//   pelk-mount-scenario --namespace root|user WORK   (as root, in a fresh network and mount namespace)
// brings the loopback interface up, lays out a home with two drives
// under WORK, and, for "user", becomes the ordinary user "nobody"; then runs itself under
// dbus-run-session:
//   pelk-mount-scenario --scenario root|user WORK
// which starts the built pelkos-daemon and pelkos-smb (agent mode, port 14459) over that home and
// mounts both drives with SmbMount on this machine's route, checking what the person would see.
// With "second" it first starts, as root in the namespace, the daemon and SMB server of another
// person on the computer (the user pelk-first-person, whom the test makes) over a home of theirs,
// so that 14459 is taken, then runs as "user" does: that second person's server takes a port of
// its own and records it, and the mounts go there; the first person's servers end afterwards.
// With "bench" in place of root|user it runs as root and writes bench figures to WORK/figures
// instead (see figures below); with "keep" it runs as root and keeps one drive mounted through
// its watch while pelkos-smb stops and starts again (see keeping below); with "then" it runs as
// root, mounts the first drive and runs the shell command in WORK/then with PELK_MOUNTED_DRIVE
// naming its mount point (see onMountedDrive); with "eject" it runs as root with pelkos-smb under
// the agent supervisor and ejects the first drive as the person would (see ejecting below); with
// "colour" it runs so too and changes the first drive's colour (see colouring below); with
// "program" it runs as root and starts the application's own program, installed in the home's
// ~/.local/opt/pelkDrive, which lists and mounts the drives itself (see theProgram below); with
// "full" it runs as root over a home on a disk of its own, which it fills, and saves through
// the mount (see fillingUp below).
//   pelk-mount-scenario --check DRIVE_ID WORK
// is a second start of the application: a fresh SmbMount must find the drive mounted.
// Every check is one line of WORK/report ("ok: ..." or "FAIL: ..."); the exit status is 0 when
// every check passed. The daemon and the SMB server are stopped and the shares unmounted at the end.
#include <dirent.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/spine/agents/agent_control.h"
#include "app/spine/agents/testing/supervisor_pid.h"
#include "app/spine/daemon/daemon_client.h"
#include "app/spine/daemon/file_records.h"
#include "app/spine/landings/landing_line.h"
#include "app/spine/landings/landing_notices.h"
#include "app/spine/mounting/adapter_probe.h"
#include "app/spine/mounting/adapter_restart.h"
#include "app/spine/mounting/eject/eject_approval.h"
#include "app/spine/mounting/eject/open_file_holders.h"
#include "app/spine/mounting/background.h"
#include "app/spine/mounting/drive_colours.h"
#include "app/spine/mounting/mount_clock.h"
#include "app/spine/mounting/mount_on_demand.h"
#include "app/spine/mounting/mount_rules.h"
#include "app/spine/mounting/smb_mount.h"
#include "app/spine/mounting/soft_record.h"
#include "platform/desktop/app_log.h"
#include "platform/desktop/bookmarks.h"
#include "platform/desktop/defaults.h"
#include "platform/desktop/gvfs_client.h"
#include "platform/desktop/mounted_shares.h"
#include "platform/desktop/mounter.h"
#include "platform/desktop/testing/secret_service_bus.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "app/spine/mounting/testing/scenario_steps.h"
#include "testing/bare_key.h"
#include "testing/child_program.h"
#include "testing/daemon_client.h"
#include "testing/loop_disk.h"

namespace {

using namespace pelk;

constexpr const char* kDrives[2][3] = {{"01hzx3q9k7abcdefghjkmnpqrs", "Work", "work"},
                                       {"01hzx3q9k7abcdefghjkmnpqrt", "Design Team", "design"}};
constexpr uid_t kNobody = 65534;
const std::string kPersonsRows = "file:///srv/projects Projects\nsftp://files.example/home Remote\n";

std::string g_work;
std::ofstream g_report;
mounting::testing::ScenarioReport g_steps(g_report);

bool check(bool ok, const std::string& what) { return g_steps.check(ok, what); }

std::string home() { return g_work + "/home"; }
// The server's port as the application reads it: 14459 here, the one server in this namespace.
int serverPort() { return mounting::smbPort(desktop::AppPlaces::fromEnvironment()); }
bool serverAnswers() { return mounting::adapterAnswersSmb("127.0.0.1", serverPort()); }
std::vector<std::string> suitePaths() { return mounting::liveSuiteMountPaths(serverPort()); }
std::string runtime() { return g_work + "/run"; }
// Where a drive is mounted: in the mount root, the runtime folder's "pelk", which the scenario's
// processes read from XDG_RUNTIME_DIR as every program does.
std::string mountPoint(const std::string& drive_id) { return platform::mount_root() + "/" + drive_id; }
std::string drivesDir() { return home() + "/.local/share/pelkDrive/drives"; }

int run(const std::vector<std::string>& argv) { return g_steps.run(argv); }

std::string self() { return mounting::testing::selfProgram(); }

void chownTree(const std::string& path, uid_t uid) {
  ::lchown(path.c_str(), uid, uid);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  for (const auto& name : desktop::folderNames(path)) chownTree(path + "/" + name, uid);
}

bool waitFor(const std::function<bool()>& done, int seconds);
void stop(std::initializer_list<pid_t> pids);

// The person who shares the computer in the "second" scenario, made by the test and removed after it.
constexpr const char* kFirstPerson = "pelk-first-person";
std::string firstHome() { return g_work + "/home-first"; }

// The first person's daemon and SMB server, as that person, over a home of their own with one
// drive; started before the second person's, so theirs holds 14459. Their pids, or none.
std::optional<std::pair<pid_t, pid_t>> startFirstPerson() {
  const passwd* person = ::getpwnam(kFirstPerson);
  if (!person) {
    check(false, std::string("the first person ") + kFirstPerson + " is on the computer");
    return std::nullopt;
  }
  const std::string drives = firstHome() + "/.local/share/pelkDrive/drives";
  const std::string root = drives + "/" + kDrives[0][2];
  for (const std::string& part : {firstHome(), firstHome() + "/.local", firstHome() + "/.local/share",
                                  firstHome() + "/.local/share/pelkDrive", drives, root, firstHome() + "/stage"}) {
    ::mkdir(part.c_str(), 0700);
  }
  check(platform::replace_file(root + "/id", kDrives[0][0]).ok() &&
            platform::replace_file(root + "/label", kDrives[0][1]).ok() && pelk::testing::bare_drive_key(root, 'f'),
        "the first person's drive is laid out");
  chownTree(firstHome(), person->pw_uid);
  const std::vector<std::string> as = {"/usr/bin/setpriv", "--reuid=" + std::to_string(person->pw_uid),
                                       "--regid=" + std::to_string(person->pw_gid), "--clear-groups", "--"};
  const std::vector<std::string> env{"HOME=" + firstHome(), "PATH=/usr/bin:/bin", "PELKOS_DRIVES_DIR=" + drives,
                                     "PELKOS_STAGE_DIRS=" + firstHome() + "/stage"};
  auto run = [&](const char* program, const std::string& err) {
    std::vector<std::string> argv = as;
    argv.push_back(program);
    return pelk::testing::spawn_program(argv, env, firstHome(), err);
  };
  const pid_t daemon = run(PELKOS_DAEMON_PATH, g_work + "/first-daemon.err");
  const pid_t smb = run(PELKOS_SMB_PATH, g_work + "/first-smb.err");
  const std::string record = firstHome() + "/.local/share/pelkDrive/group/smb/port";
  check(waitFor([&] {
          return platform::read_file(record).value_or("") == "14459" &&
                 mounting::adapterAnswersSmb("127.0.0.1", 14459);
        }, 90),
        "the first person's server listens on 14459 and records it");
  return std::make_pair(daemon, smb);
}

// --namespace: root, single-threaded, in the new namespaces.
int inNamespace(const std::string& identity) {
  g_steps.prepareNamespace();
  // "full": the home is a disk of its own, so the drives and the server's scratch copies run out
  // of room as on a person's full home disk; it is larger than the room the daemon keeps for saves. Mounted in this namespace, taken off at its end.
  std::optional<pelk::testing::MountedDisk> small;
  if (identity == "full") {
    try {
      small.emplace(pelk::testing::MountedDisk::make(pelk::testing::MountedDisk::Kind::ext4, g_work, "home",
                                                     8ull << 30));
      check(true, "the home is an 8 GiB ext4 disk with no reserve");
    } catch (const std::exception& e) {
      check(false, std::string("the home's own disk is made: ") + e.what());
      return 1;
    }
  }
  for (const auto& d : kDrives) {
    const std::string root = drivesDir() + "/" + d[2];
    for (const std::string& part : {home(), home() + "/.local", home() + "/.local/share", home() + "/.local/share/pelkDrive",
                                    drivesDir(), root}) {
      ::mkdir(part.c_str(), 0700);
    }
    check(platform::replace_file(root + "/id", d[0]).ok() && platform::replace_file(root + "/label", d[1]).ok() &&
              pelk::testing::bare_drive_key(root, d[2][0]),
          std::string("drive ") + d[1] + " is laid out");
  }
  ::mkdir((home() + "/stage").c_str(), 0700);
  ::mkdir(runtime().c_str(), 0700);
  const bool user = identity == "user" || identity == "second";
  std::optional<std::pair<pid_t, pid_t>> first;
  if (identity == "second") first = startFirstPerson();
  if (user) {
    ::chown(g_work.c_str(), kNobody, kNobody);
    chownTree(home(), kNobody);
    chownTree(runtime(), kNobody);
    ::chown((g_work + "/report").c_str(), kNobody, kNobody);
  }
  g_report.close();
  std::vector<std::string> argv;
  if (user) {
    argv = {"/usr/bin/setpriv", "--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody),
            "--clear-groups", "--"};
  }
  for (const std::string& a : {std::string("/usr/bin/dbus-run-session"), std::string("--"), self(),
                               std::string("--scenario"), identity, g_work}) {
    argv.push_back(a);
  }
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<std::string> env{"HOME=" + home(), "XDG_RUNTIME_DIR=" + runtime(), "PATH=/usr/bin:/bin:/usr/sbin:/sbin",
                               "LANG=C.UTF-8"};
  if (const char* o = std::getenv("ASAN_OPTIONS")) env.push_back(std::string("ASAN_OPTIONS=") + o);
  if (const char* d = std::getenv("PELK_APP_DEBUG")) env.push_back(std::string("PELK_APP_DEBUG=") + d);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  if (!first && !small) {
    ::execve(args[0], args.data(), envp.data());
    std::perror("execve");
    return 1;
  }
  // The second person's session runs beside the first person's servers, which only root may end
  // once it is over.
  const int session = pelk::testing::run_program(argv, env);
  g_report.open(g_work + "/report", std::ios::app);
  if (first) {
    check(mounting::adapterAnswersSmb("127.0.0.1", 14459), "the first person's server still answers on 14459");
    stop({first->second, first->first});
  }
  return session == 0 && !g_steps.failed() ? 0 : 1;
}

pid_t start(const std::vector<std::string>& argv, const std::string& err) {
  std::vector<std::string> env{"HOME=" + home(), "PATH=/usr/bin:/bin", "PELKOS_DRIVES_DIR=" + drivesDir(),
                               "PELKOS_STAGE_DIRS=" + home() + "/stage"};
  return pelk::testing::spawn_program(argv, env, home(), err);
}

bool waitFor(const std::function<bool()>& done, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

int32_t mountOnce(mounting::SmbMount& m) {
  int32_t code = 99999;
  QEventLoop loop;
  QTimer::singleShot(120000, &loop, &QEventLoop::quit);
  m.mount(false, [&](int32_t c) {
    code = c;
    loop.quit();
  });
  if (code == 99999) loop.exec();
  return code;
}

std::string randomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = char(gen());
  return s;
}

std::string smbclient(const std::string& share, const std::string& auth, const std::string& commands,
                      const std::string& cwd) {
  auto r = pelk::testing::run_command("cd '" + cwd + "' && smbclient '//127.0.0.1/" + share + "' -p " +
                                      std::to_string(serverPort()) + " -A '" + auth + "' -m SMB3 -c '" + commands +
                                      "' 2>&1");
  return std::to_string(r.status) + " " + r.out;
}

// The pids whose parent chain reaches `ancestor` (the session's processes).
std::vector<pid_t> descendantsOf(pid_t ancestor) {
  std::vector<pid_t> all;
  std::vector<std::pair<pid_t, pid_t>> parent;
  for (const auto& name : desktop::folderNames("/proc")) {
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    auto stat = platform::read_file("/proc/" + name + "/stat");
    if (!stat.ok()) continue;
    size_t close = stat->rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat->substr(close + 2));
    char state;
    pid_t ppid;
    rest >> state >> ppid;
    parent.push_back({pid_t(std::stoi(name)), ppid});
  }
  for (const auto& [pid, ppid] : parent) {
    pid_t at = pid;
    for (int hops = 0; hops < 64 && at > 1; ++hops) {
      if (at == ancestor) {
        all.push_back(pid);
        break;
      }
      pid_t up = 0;
      for (const auto& [p, pp] : parent) {
        if (p == at) up = pp;
      }
      at = up;
    }
  }
  return all;
}

void stop(std::initializer_list<pid_t> pids) {
  for (pid_t p : pids) {
    if (p <= 0) continue;
    ::kill(p, SIGTERM);
    if (!waitFor([p] { return ::waitpid(p, nullptr, WNOHANG) == p; }, 10)) {
      ::kill(p, SIGKILL);
      ::waitpid(p, nullptr, 0);
    }
  }
}

double secondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::optional<std::string> ejectOnce(mounting::SmbMount& m, bool restart_when_silent, bool wait_for_quiet);

// The bench figures, one "name value" line each in WORK/figures: a mount until its share is
// listed, and 256 MiB written and read through the mount beside smbclient's put and get.
// pelkos-smb has written both drives' shares into its list.
void checkBothSharesListed(const desktop::AppPlaces& places) {
  const bool listed = waitFor(
      [&] {
        auto l = platform::read_file(places.smbShares());
        return l.ok() && mounting::shareNameForDrive(kDrives[0][0], *l) && mounting::shareNameForDrive(kDrives[1][0], *l);
      },
      90);
  check(listed, "pelkos-smb lists both shares");
}

void figures(const desktop::AppPlaces& places, mounting::MountServices services, const std::string& password) {
  std::ofstream out(g_work + "/figures");
  mounting::SmbMount m(kDrives[0][0], kDrives[0][1], services);
  int32_t code = 0;
  out << "mount_to_listed_ms " << 1000 * secondsOf([&] { code = mountOnce(m); }) << "\n";
  check(code == 0, "the bench's mount answers 0 (" + m.status() + ")");
  const std::string mount = mountPoint(kDrives[0][0]);
  const std::string share = *mounting::shareNameForDrive(kDrives[0][0], *platform::read_file(places.smbShares()));
  const std::string auth = home() + "/smb.auth";
  const std::string scratch = home() + "/scratch";
  ::mkdir(scratch.c_str(), 0700);
  (void)platform::replace_file(auth, "username = bench\npassword = " + password + "\n", 0600);
  constexpr double kMiB = 256;
  const std::string bytes = randomBytes(size_t(kMiB) * 1024 * 1024, 3);
  const double write = secondsOf([&] { check(platform::replace_file(mount + "/bench.bin", bytes, 0644).ok(), "write"); });
  const double read = secondsOf([&] {
    auto back = platform::read_file(mount + "/bench.bin");
    check(back.ok() && back->size() == bytes.size(), "read");
  });
  (void)platform::replace_file(scratch + "/put.bin", bytes);
  const double put = secondsOf([&] { smbclient(share, auth, "put put.bin", scratch); });
  const double get = secondsOf([&] { smbclient(share, auth, "get put.bin got.bin", scratch); });
  out << "mount_write_MiB_per_s " << kMiB / write << "\nmount_read_MiB_per_s " << kMiB / read
      << "\nsmbclient_put_MiB_per_s " << kMiB / put << "\nsmbclient_get_MiB_per_s " << kMiB / get << "\n";
  // An idle eject, approved, with its quiet moment, until the share and its client have gone.
  (void)::unlink((mount + "/bench.bin").c_str());
  mounting::EjectDissenter dissenter(mounting::EjectDissenter::Config::forApp(places));
  dissenter.registerApproval();
  services.approveUnmount = [&dissenter](const std::string& path) { dissenter.approve(path); };
  mounting::SmbMount ejected(kDrives[0][0], kDrives[0][1], services);
  ejected.refreshState();
  std::optional<std::string> refused;
  out << "idle_eject_ms " << 1000 * secondsOf([&] { refused = ejectOnce(ejected, true, true); }) << "\n";
  check(!refused, "the bench's eject answers none (" + refused.value_or("") + ")");
  mounting::backgroundPool().waitForDone();
  if (refused) services.mounter->unmount(mount);
}


// The mounts' clock with every sleep a tenth as long, so the watch passes every half second.
class QuickClock final : public mounting::MountClock {
 public:
  int64_t nowNanos() const override { return mounting::MountClock::live()->nowNanos(); }
  void sleep(QObject* context, int64_t ms, const mounting::CancelToken& cancel, std::function<void()> done) override {
    mounting::MountClock::live()->sleep(context, ms / 10, cancel, std::move(done));
  }
};

// A clock ten times as fast as the monotonic one: a budget of 20 s runs out in 2.
class FastClock final : public mounting::MountClock {
 public:
  int64_t nowNanos() const override {
    const int64_t now = mounting::MountClock::live()->nowNanos();
    return start_ + (now - start_) * 10;
  }
  void sleep(QObject* context, int64_t ms, const mounting::CancelToken& cancel, std::function<void()> done) override {
    mounting::MountClock::live()->sleep(context, ms / 10, cancel, std::move(done));
  }

 private:
  const int64_t start_ = mounting::MountClock::live()->nowNanos();
};

// Runs the event loop until `holds` is true or `seconds` have passed.
bool spinFor(const std::function<bool()>& holds, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!holds()) {
    if (std::chrono::steady_clock::now() > until) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

struct Session {
  std::vector<std::string>& lines;
  std::mutex& lines_lock;
  size_t count(const std::string& part) {
    std::lock_guard hold(lines_lock);
    size_t n = 0;
    for (const auto& l : lines) n += l.find(part) != std::string::npos;
    return n;
  }
};

// One drive mounted, then kept by its watch: a refused eject's line cleared while the server
// answers, the soft mount forced off when pelkos-smb stops and mounted again, with nobody asking,
// when it starts; then the same stop under a mount without a soft record, which stays.
void keeping(const desktop::AppPlaces& places, mounting::MountServices services, pid_t& smb, Session session,
             const int& tool_runs, const int& forced_runs) {
  services.clock = std::make_shared<QuickClock>();
  const std::string id = kDrives[0][0];
  const std::string point = mountPoint(id);
  mounting::SmbMount m(id, kDrives[0][1], services);
  const int32_t code = mountOnce(m);
  check(code == 0 && m.mounted(), "Work is mounted (" + m.status() + ")");
  check(mounting::isRecordedSoft(places, id, point), "the mount is recorded soft");
  const std::string before = randomBytes(1024 * 1024 + 3, 4);
  check(platform::replace_file(point + "/before.bin", before, 0644).ok(), "a file is written through the mount");
  auto listed = [&] { return mounting::mountedVolumePath(point, suitePaths()).has_value(); };
  auto watch = mounting::newCancelToken();
  bool ended = false;
  m.watch(watch, [&] { ended = true; });

  // A refused eject waits on the server: its line goes at the next pass that finds it answering.
  m.setFailure({"Not ejected: PELK DRIVE stopped answering.", true, true});
  const bool cleared =
      spinFor([&] { return session.count("Work: PELK Drive answers again; clearing the refused Eject's line") == 1; }, 30);
  check(cleared && !m.failure().waitsOnAdapter && m.status() == "Mounted",
        "the refused Eject's line is cleared once the server answers (" + m.status() + ")");

  // The server stops: the soft mount is forced off at the next pass. The watch names the port the
  // server recorded, as the test does.
  stop({smb});
  smb = -1;
  const std::string forced = "adapter not listening on " + std::to_string(serverPort()) + "; force-unmounting " + point;
  check(spinFor([&] { return session.count(forced) >= 1; }, 30), "the pass says: " + forced);
  check(spinFor([&] { return !listed(); }, 30), "the share leaves the FUSE mount in mountinfo");
  const bool told = spinFor([&] { return m.status() == "Disconnected. It will come back on its own."; }, 30);
  check(told, "the status says it will come back: " + m.status());
  check(forced_runs == 1, "one forced unmount ran (" + std::to_string(forced_runs) + ")");

  // The server starts again: a later pass mounts the drive, nobody pressing Mount. Its start-up
  // (waiting for the daemon's drive list, standing up both shares) takes as long as the first one
  // did, which on a loaded machine under the sanitizers is longer than any pass of the watch: the
  // watch is judged from the moment the server answers again, on the port it recorded then.
  const int runs_before = tool_runs;
  const std::string again_log = home() + "/smb-again.err";
  smb = start({PELKOS_SMB_PATH}, again_log);
  const bool answers = spinFor([] { return serverAnswers(); }, 120);
  check(answers, "pelkos-smb answers again on " + std::to_string(serverPort()) +
                     (answers ? std::string() : ": " + platform::read_file(again_log).value_or("(no log)")));
  const std::string back_line = "adapter is back on " + std::to_string(serverPort()) + "; remounting Work";
  check(spinFor([&] { return session.count(back_line) >= 1; }, 60), "the pass says: " + back_line);
  const bool again = spinFor([&] { return m.mounted() && !m.working() && m.status() == "Mounted"; }, 60);
  check(again, "Work is mounted again on its own (" + m.status() + ")");
  // Right after a forced unmount the desktop's SMB client now and then holds the first mount past
  // its deadline (more often on a loaded machine); the watch's next pass mounts again. Once each,
  // never on every pass.
  const size_t held = session.count("Work: Mount failed: it did not finish in");
  check(held <= 1 && tool_runs == runs_before + 1 + static_cast<int>(held),
        "the watch ran the mount tool once, and once more for a mount held past its deadline (" +
            std::to_string(tool_runs - runs_before) + " runs, " + std::to_string(held) + " held)");
  auto back = platform::read_file(point + "/before.bin");
  const std::string got = back.ok() ? std::to_string(back->size()) + " bytes" : back.error().text;
  check(back.ok() && *back == before, "the earlier file reads back byte-identical (" + got + ")");
  bool checked = false;
  m.checkLivenessThen([&] { checked = true; });
  const bool answered = spinFor([&] { return checked; }, 30) && m.liveness().startsWith("Mount answered in ");
  check(answered, "the mount answers the liveness check: " + m.liveness().toStdString());

  // Without a soft record the mount is one this application cannot force off safely.
  const std::string record = places.smbFolder() + "/mounted-soft-" + mounting::lastCharacters(8, id);
  check(::unlink(record.c_str()) == 0, "the soft record is deleted");
  stop({smb});
  smb = -1;
  const std::string hard = "adapter not listening on " + std::to_string(serverPort()) + " under a HARD mount at " +
                           point + "; leaving it alone";
  check(spinFor([&] { return session.count(hard) >= 2; }, 30), "two passes say: " + hard);
  check(m.status() ==
            "Not connected. Hard mount from an earlier version; unmounting it wedges the kernel. Reboot to clear it; "
            "the next mount is soft.",
        "the status has the hard mount's sentence: " + m.status());
  check(forced_runs == 1 && m.mounted(), "nothing more was forced off");

  watch->cancel();
  check(spinFor([&] { return ended; }, 30), "the watch ends when cancelled");
  mounting::backgroundPool().waitForDone();
  services.mounter->forceUnmount(point);
}

// The agent supervisor over a unit of pelkos-smb that the scenario writes: it restarts the server a
// minute after it ends, so a server the scenario kills stays down until something restarts it.
spine::AgentManager smbUnderSupervisor() {
  const std::string units = g_work + "/units";
  ::mkdir(units.c_str(), 0700);
  (void)platform::replace_file(units + "/pelkos-smb.service",
                               "[Unit]\nStartLimitIntervalSec=10\nStartLimitBurst=5\n[Service]\nExecStart=" +
                                   std::string(PELKOS_SMB_PATH) + "\nEnvironment=HOME=" + home() +
                                   " PATH=/usr/bin:/bin PELKOS_DRIVES_DIR=" + drivesDir() + " PELKOS_STAGE_DIRS=" +
                                   home() + "/stage\nRestart=always\nRestartPreventExitStatus=0\nRestartSec=60\n");
  return {PELK_SUPERVISOR_PROGRAM, {}, units};
}

// Ends the supervisor, whose pid its socket's peer gives; it ends its units as it goes.
void stopSupervisor() {
  const pid_t pid = spine::testing::supervisorPid(runtime());
  if (pid > 0) ::kill(pid, SIGTERM);
  check(pid > 0 && waitFor([&] { return ::kill(pid, 0) != 0; }, 30), "the supervisor ends");
}

pid_t smbMainPid(const spine::AgentManager& manager) {
  auto out = spine::runForOutput(manager.tool, {"show", "-p", "MainPID", "--value", "pelkos-smb.service"});
  return out ? std::atoi(out->c_str()) : -1;
}

std::optional<std::string> ejectOnce(mounting::SmbMount& m, bool restart_when_silent, bool wait_for_quiet) {
  std::optional<std::optional<std::string>> got;
  m.eject(restart_when_silent, wait_for_quiet, [&](std::optional<std::string> s) { got = s; });
  spinFor([&] { return got.has_value(); }, 120);
  return got.value_or(std::string("(the eject never answered)"));
}

// "eject": the first drive ejected as the person would, approved just before its unmount: idle, it
// goes, its share and the client behind it with it; with `tail -f` on a file in it, it stays with
// the sentence naming tail; with pelkos-smb stopped, a colour change's eject restarts nothing and
// the person's eject restarts the server through the supervisor.
void ejecting(const desktop::AppPlaces& places, mounting::MountServices services, const spine::AgentManager& manager,
              Session session) {
  const std::string id = kDrives[0][0];
  const std::string point = mountPoint(id);
  const std::string mark = mounting::ejectMarkPath(places.stage(), point);
  std::atomic<int> mark_seen_by_line{-1};
  auto config = mounting::EjectDissenter::Config::forApp(places);
  const auto log_line = config.log;
  config.log = [&, log_line](const std::string& line) {
    if (line.find("approving the eject") != std::string::npos) mark_seen_by_line = ::access(mark.c_str(), F_OK) == 0;
    log_line(line);
  };
  mounting::EjectDissenter dissenter(config);
  dissenter.registerApproval();
  services.approveUnmount = [&dissenter](const std::string& path) { dissenter.approve(path); };
  services.restartAdapter = mounting::restartAdapterThrough(manager);
  mounting::SmbMount m(id, kDrives[0][1], services);
  auto folderOf = [&]() -> std::optional<std::string> {
    std::vector<std::string> folders;
    for (const auto& s : desktop::mountedShares()) folders.push_back(s.path);
    return desktop::shareBehindLinks(point, folders);
  };

  // Idle: ejected, and gone from mountinfo with its client.
  check(mountOnce(m) == 0, "Work is mounted to be ejected (" + m.status() + ")");
  check(platform::replace_file(point + "/notes.txt", "first line\n", 0644).ok(), "a file is written through the mount");
  const auto folder = folderOf();
  // -1 when the tracker names none.
  const pid_t client = folder ? desktop::gvfsShareClient(*folder).value_or(-1) : -1;
  check(client > 0 && desktop::processRuns(client), "the desktop's client of the share is found (" +
                                                        std::to_string(client) + ")");
  check(::access((places.stage() + "/" + mounting::lastCharacters(8, id)).c_str(), F_OK) == 0,
        "pelkos-smb keeps the drive's stage folder");
  const auto idle = ejectOnce(m, true, true);
  check(!idle, "an idle eject returns none (" + idle.value_or("") + ")");
  check(!m.mounted() && !mounting::mountedVolumePath(point, suitePaths()),
        "the share's line has left mountinfo");
  check(client > 0 && !desktop::processRuns(client), "the share's client has exited");
  const std::string approved = point + ": nothing staged and no commit in flight; approving the eject";
  check(session.count(approved) == 1, "logged: " + approved);
  check(mark_seen_by_line == 1, "the mark was made before that line");

  // Held by tail -f: still mounted, with the sentence and the holders line. The last eject's mark
  // goes first (3 s after it, as the drive is mounted again): under a fresh mark the SMB server
  // holds every save, the write probe's too.
  check(mountOnce(m) == 0, "Work is mounted again");
  check(waitFor([&] { return ::access(mark.c_str(), F_OK) != 0; }, 15), "the last eject's mark is gone");
  const pid_t tail = ::fork();
  if (tail == 0) {
    ::execl("/usr/bin/tail", "tail", "-f", (point + "/notes.txt").c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  check(waitFor([&] { return !mounting::openFileHolders(point).value_or(std::vector<mounting::OpenFileHolder>{}).empty(); }, 30),
        "lsof sees tail holding notes.txt");
  const auto held = ejectOnce(m, true, true);
  const std::string sentence = "Not ejected: tail (notes.txt) still has files open. Close them and try again.";
  check(held == sentence, "the held eject says: " + held.value_or("(none)"));
  check(m.mounted() && !m.working(), "Work stays mounted");
  check(session.count("holding: tail (notes.txt)") == 1, "the umount line names tail (notes.txt)");
  ::kill(tail, SIGKILL);
  ::waitpid(tail, nullptr, 0);

  // The server stopped: the colour change restarts nothing, the person's eject restarts it.
  const pid_t first = smbMainPid(manager);
  check(first > 0 && ::kill(first, SIGKILL) == 0, "pelkos-smb is stopped");
  check(waitFor([] { return !serverAnswers(); }, 30), "nothing answers on 14459");
  const auto colour = ejectOnce(m, false, true);
  check(colour == "PELK DRIVE isn't answering right now, so Work was not ejected.",
        "the colour change's eject says: " + colour.value_or("(none)"));
  check(smbMainPid(manager) <= 0, "the colour change restarted nothing");
  const auto person = ejectOnce(m, true, true);
  check(person == "PELK DRIVE stopped answering. Restarting it; try Eject again in a moment.",
        "the person's eject says: " + person.value_or("(none)"));
  check(waitFor([&] { return smbMainPid(manager) > 0 && smbMainPid(manager) != first; }, 30),
        "the supervisor runs pelkos-smb again");
  check(waitFor([] { return serverAnswers(); }, 60), "pelkos-smb answers again");
  check(m.refusedOnSilence(), "the refusal came from a silent server");
  mounting::backgroundPool().waitForDone();
  services.mounter->forceUnmount(point);
  dissenter.unregisterApproval();
}

// "colour": the first drive's colour changed for real: the icon made, stored and served through the
// mount, the share ejected and mounted again with every note said on the way; two changes in the
// order they were started; Mount pressed while a change has the share ejected takes it over; and
// with pelkos-smb stopped the change keeps the colour and says why the share was not ejected.
void colouring(const desktop::AppPlaces& places, mounting::MountServices services, const spine::AgentManager& manager) {
  const std::string id = kDrives[0][0];
  const std::string point = mountPoint(id);
  mounting::EjectDissenter dissenter(mounting::EjectDissenter::Config::forApp(places));
  dissenter.registerApproval();
  services.approveUnmount = [&dissenter](const std::string& path) { dissenter.approve(path); };
  services.restartAdapter = mounting::restartAdapterThrough(manager);
  std::vector<std::string> stored;
  const auto store = services.storeColour;
  services.storeColour = [&stored, store](const std::string& drive, const std::string& colour) {
    stored.push_back(colour);
    if (store) store(drive, colour);
  };
  mounting::SmbMount m(id, kDrives[0][1], services);
  std::vector<std::string> notes;
  QObject::connect(&m, &mounting::SmbMount::colourNoteChanged, [&] { notes.push_back(m.colourNote()); });
  auto listed = [&] { return mounting::mountedVolumePath(point, suitePaths()).has_value(); };
  auto said = [&] {
    std::string out;
    for (const auto& n : notes) out += (out.empty() ? "" : " | ") + (n.empty() ? std::string("(none)") : n);
    return out;
  };
  auto settled = [&] { return spinFor([&] { return m.colourPending() == 0; }, 120); };
  check(mountOnce(m) == 0, "Work is mounted for its colour (" + m.status() + ")");

  // One change: its icon is what the mount serves, and the share comes back.
  m.startColourChange("Cobalt");
  check(m.colourPending() == 1 && notes.empty(), "the change is pending and runs on a later turn");
  check(settled() && m.mounted() && listed(), "the change ends with Work mounted again (" + m.status() + ")");
  check(notes == std::vector<std::string>{"Applying Cobalt\u2026", "Showing Cobalt on Work\u2026", ""},
        "the notes: " + said());
  const auto made = platform::read_file(places.icons() + "/" + id + ".icns");
  const auto served = platform::read_file(point + "/.VolumeIcon.icns");
  check(made.ok() && served.ok() && !made->empty() && *made == *served, "the mount serves the Cobalt icon as made");
  check(stored == std::vector<std::string>{"Cobalt"}, "the colour is stored once it is applied");

  // Two changes: the second waits for the first.
  notes.clear();
  m.startColourChange("Carmine");
  m.startColourChange("Emerald");
  check(m.colourPending() == 2, "two changes are pending");
  check(settled() && m.mounted(), "both end with Work mounted (" + m.status() + ")");
  check(notes == std::vector<std::string>{"Applying Carmine\u2026", "Showing Carmine on Work\u2026", "",
                                          "Applying Emerald\u2026", "Showing Emerald on Work\u2026", ""},
        "the changes ran in order: " + said());
  check(stored.size() == 3 && stored[1] == "Carmine" && stored[2] == "Emerald", "Carmine is stored, then Emerald");

  // Mount while the change has the share ejected: the change is cancelled, the mount takes over.
  notes.clear();
  m.startColourChange("Ochre");
  const bool ejected = spinFor([&] { return m.colourNote() == "Showing Ochre on Work\u2026" && !listed(); }, 120);
  check(ejected, "the Ochre change ejects the share: " + said());
  std::optional<int32_t> code;
  const auto pressed = std::chrono::steady_clock::now();
  m.mountThen([&](int32_t c) { code = c; });
  check(spinFor([&] { return code.has_value(); }, 60), "the mount entry answers");
  const auto took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - pressed);
  check(code == 0 && m.mounted() && listed() && took.count() <= 20,
        "it answers 0 with Work mounted, within 20 s (" + std::to_string(took.count()) + " s, " + m.status() + ")");
  check(settled() && m.colourNote().empty() && !m.colourEndsOnMount(), "the change is cancelled, its note gone: " + said());
  check(m.mounted(), "Work stays mounted after the cancelled change ends");

  // The server gone once the change has the share ejected, and back only after the remount's
  // budget (25 s on a clock ten times as fast): the drive is left to mount when the server
  // returns, and mounts then.
  {
    mounting::MountServices fast = services;
    fast.clock = std::make_shared<FastClock>();
    mounting::SmbMount later(id, kDrives[0][1], fast);
    std::vector<std::string> laterNotes;
    QObject::connect(&later, &mounting::SmbMount::colourNoteChanged, [&] { laterNotes.push_back(later.colourNote()); });
    later.startColourChange("Sage");
    const bool away = spinFor([&] { return later.colourNote() == "Showing Sage on Work\u2026" && !listed(); }, 120);
    const pid_t server = smbMainPid(manager);
    check(away && server > 0 && ::kill(server, SIGKILL) == 0, "pelkos-smb is stopped once the Sage change ejected Work");
    const auto from = std::chrono::steady_clock::now();
    check(spinFor([&] { return later.colourPending() == 0; }, 120), "the Sage change ends");
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from);
    check(!later.mounted() && later.remountWhenAdapterReturns(),
          "Work is left to mount when the server is back (after " + std::to_string(waited.count()) + " ms)");
    check(later.colourNote() == "Sage is saved. Work mounts again on its own as soon as it's ready.",
          "the note: " + later.colourNote());
    check(waitFor([&] { return std::chrono::steady_clock::now() - from >= std::chrono::milliseconds(2500); }, 10) &&
              spine::runForOutput(manager.tool, {"restart", "pelkos-smb.service"}).has_value() &&
              waitFor([] { return serverAnswers(); }, 60),
          "pelkos-smb is back 25 s (on that clock) after it stopped");
    std::optional<bool> remounted;
    later.remountIfAdapterReturned(false, true, [&](bool tried) { remounted = tried; });
    const bool back = spinFor([&] { return remounted.has_value() && later.mounted(); }, 60) && remounted == true;
    check(back, "the watch's next step mounts Work (" + later.status() + ")");
    check(later.colourNote().empty() && !later.colourEndsOnMount(), "the note goes with that mount");
    m.refreshState();
  }

  // The server stopped: the change keeps the colour, restarts nothing and says why.
  const pid_t running = smbMainPid(manager);
  check(running > 0 && ::kill(running, SIGKILL) == 0, "pelkos-smb is stopped");
  check(waitFor([] { return !serverAnswers(); }, 30), "nothing answers on the server's port");
  notes.clear();
  m.startColourChange("Cobalt");
  check(settled(), "the change ends");
  const std::string refused = "PELK DRIVE isn't answering right now, so Work was not ejected.";
  check(m.colourNote() == "Cobalt is saved. Work shows it after it's ejected and mounted again. " + refused,
        "the note: " + m.colourNote());
  check(m.colourEndsOnMount() && m.status() == refused && m.failure().whileMounted,
        "the refusal is the status and the failure memo: " + m.status());
  check(smbMainPid(manager) <= 0, "the colour change restarted nothing");
  check(stored.size() == 6 && stored.back() == "Cobalt", "Cobalt is stored again");
  mounting::backgroundPool().waitForDone();
  services.mounter->forceUnmount(point);
  dissenter.unregisterApproval();
}

// "then": another program's checks on a drive mounted for real. Its output joins the report.
void onMountedDrive(const mounting::MountServices& services) {
  mounting::SmbMount m(kDrives[0][0], kDrives[0][1], services);
  const int32_t code = mountOnce(m);
  check(code == 0, "the drive to run on is mounted (" + std::to_string(code) + ", " + m.status() + ")");
  const std::string mount = mountPoint(kDrives[0][0]);
  auto command = platform::read_file(g_work + "/then");
  check(command.ok(), "the command to run is in WORK/then");
  if (code == 0 && command.ok()) {
    auto ran = pelk::testing::run_command("PELK_MOUNTED_DRIVE='" + mount + "' " + *command + " 2>&1");
    g_report << ran.out << "\n";
    check(ran.status == 0, "the command passed on the mounted drive");
  }
  mounting::backgroundPool().waitForDone();
  services.mounter->unmount(mount);
}

// "full": the person's home on an ext4 disk of its own with no reserve, which holds the drives, the
// server's scratch copies and its board. Filled to within 1 MiB, saves through the mount are
// refused: a small and a large `cp`, a short python script, and a `cp` over a file the drive had.
// Once room is freed, each refused save is told as one the drive does not have (never as safe),
// its kept copy holds what the row says, and the drive holds no part of it: a file the save made
// is gone, the file it was made over keeps its earlier bytes as its only, current version, and no
// file on the drive stands at 0 bytes. Then the same after pelkos-smb is killed during two copies
// through the mount, one new and one over a file.
struct SavedFile {
  std::string name;
  std::optional<std::string> before;  // the bytes the drive had before the save; none for a new file
};

std::vector<std::string> boardFields(const std::string& line) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t tab; out.size() < 6 && (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
    out.push_back(line.substr(from, tab - from));
  out.push_back(line.substr(from));
  return out;
}

// The board's lines, as the application reads the board.
std::vector<app::LandingLine> boardLines(const desktop::AppPlaces& places) {
  std::vector<app::LandingLine> lines;
  std::istringstream board(platform::read_file(places.landings()).value_or(""));
  for (std::string line; std::getline(board, line);) {
    const auto f = boardFields(line);
    const auto state = f.size() == 7 ? app::stateOfWord(f[4]) : std::nullopt;
    if (!state) continue;
    lines.push_back(app::LandingLine{f[0], std::stoull(f[1]), std::stoull(f[2]), std::stoull(f[3]), *state, f[5], f[6],
                                     f[4] == app::kNeverLandedWord});
  }
  return lines;
}

// The board's word for a line, as the server wrote it.
std::string boardWord(const app::LandingLine& line) {
  return std::string(line.neverLanded ? app::kNeverLandedWord : app::stateWord(line.state));
}

// The desktop's client saves over an existing file by writing a temporary file beside it, renamed
// over the file once closed; a refused save over a file is the save of such a temporary file.
bool clientsTemporary(const std::string& name) { return name.starts_with("~gvf") && name.ends_with(".tmp"); }

// The file's generations through the daemon, current first; the daemon's refusal when it has none.
Result<app::VersionList, std::string> versionsOf(const desktop::AppPlaces& places, const std::string& name) {
  const app::DaemonClient drive(places.shared().drive_socket(kDrives[0][0]), 30);
  auto reply = drive.request(app::DaemonOp::versions, app::versionsRequest("/" + name, 50));
  if (!reply.ok()) return Err(reply.error().text);
  auto list = app::decodeVersions(*reply);
  if (!list) return Err(std::string("an unreadable versions reply"));
  return *list;
}

std::string versionsText(const Result<app::VersionList, std::string>& v) {
  if (!v.ok()) return v.error();
  std::string out;
  for (const auto& g : v->versions)
    out += (out.empty() ? "" : ", ") + std::to_string(g.size) + ((g.flags & 1) ? " bytes (current)" : " bytes");
  return out.empty() ? "no generations" : out;
}

// The files at the top of the drive's share and their sizes, as smbclient lists them.
std::vector<std::pair<std::string, uint64_t>> sharesFiles(const std::string& share, const std::string& auth,
                                                          const std::string& cwd) {
  std::vector<std::pair<std::string, uint64_t>> out;
  std::istringstream listed(smbclient(share, auth, "ls", cwd));
  // "  name   A   1234  Fri Jan  1 06:25:35 2027"
  static const std::regex row(R"(^  (.+?)\s+([ADHNRS]*)\s+(\d+)\s+\w{3} \w{3} [ \d]\d .*$)");
  for (std::string line; std::getline(listed, line);) {
    std::smatch m;
    // The drive's icon is the server's own, not a file of the drive.
    if (std::regex_match(line, m, row) && m[1] != "." && m[1] != ".." && m[1] != ".VolumeIcon.icns" &&
        m[2].str().find('D') == std::string::npos)
      out.emplace_back(m[1], std::stoull(m[3]));
  }
  return out;
}

// What the person is told of a refused save once the server has settled it, and what the drive
// holds of it afterwards. `told` keeps the board's lines already matched to a save.
void checkRefusedSave(const desktop::AppPlaces& places, const SavedFile& file,
                      const std::string& smb_log, std::set<uint64_t>& told) {
  // A save over a file is listed under the client's temporary file, the first such line not told.
  auto lineOf = [&]() -> std::optional<app::LandingLine> {
    for (const auto& l : boardLines(places)) {
      if (told.count(l.fileID)) continue;
      if (l.name == file.name || (file.before && clientsTemporary(l.name))) return l;
    }
    return std::nullopt;
  };
  std::optional<app::LandingLine> row;
  waitFor([&] { return (row = lineOf()) && row->state != app::LandingLine::State::finishing; }, 180);
  if (!check(row.has_value(), "the board lists the save of " + file.name)) return;
  told.insert(row->fileID);
  const std::string body = app::landingNoticeBody(*row, "Home");
  g_report << "   " << file.name << ": listed as " << row->name << ", " << boardWord(*row) << ", " << row->size
           << " bytes kept at " << row->why << "\n   told: " << app::landingNoticeTitle(*row) << " / " << body << "\n";
  check(row->state == app::LandingLine::State::kept && row->neverLanded,
        file.name + " is listed as a save the drive does not have (" + boardWord(*row) + ")");
  check(body.find("is safe on this device") == std::string::npos &&
            body.find("didn\u2019t reach the drive") != std::string::npos,
        file.name + " is told truthfully");
  struct stat st {};
  const bool kept = ::stat(row->why.c_str(), &st) == 0;
  check(kept && uint64_t(st.st_size) == row->size,
        file.name + "'s kept copy holds what its row says (" + (kept ? std::to_string(st.st_size) : "none") + ")");

  // The drive: no file the save made, or the earlier bytes as the only, current generation.
  Result<app::VersionList, std::string> versions = versionsOf(places, file.name);
  if (!file.before) {
    waitFor([&] { return !(versions = versionsOf(places, file.name)).ok(); }, 60);
    check(!versions.ok(), "the drive has no " + file.name + " (" + versionsText(versions) + ")");
  } else {
    const bool only = versions.ok() && !versions->versions.empty() &&
                      std::all_of(versions->versions.begin(), versions->versions.end(),
                                  [&](const app::FileVersion& g) { return g.size == file.before->size(); });
    check(only && (versions->versions[0].flags & 1),
          file.name + "'s only generations are its earlier bytes (" + versionsText(versions) + ")");
  }
  const std::string log = platform::read_file(smb_log).value_or("");
  check(log.find("pelkos-smb: committing " + row->name) == std::string::npos, "pelkos-smb committed no " + row->name);
}

// Every file at the drive's top is one of `expected`, none at 0 bytes; the files the saves made and
// the clients' temporary files have gone.
void checkDrivesFiles(const std::string& share, const std::string& auth, const std::string& cwd,
                      const std::set<std::string>& expected) {
  std::vector<std::pair<std::string, uint64_t>> files;
  auto settled = [&] {
    files = sharesFiles(share, auth, cwd);
    return std::all_of(files.begin(), files.end(), [&](const auto& f) { return expected.count(f.first) && f.second; });
  };
  waitFor(settled, 60);
  std::string seen;
  for (const auto& [name, size] : files) seen += " " + name + " (" + std::to_string(size) + ")";
  check(settled() && files.size() == expected.size(), "the drive holds only its earlier files, none empty:" + seen);
}

// The bytes of a file on the drive, read with smbclient (the mount may be gone with its server).
std::optional<std::string> drivesBytes(const std::string& share, const std::string& auth, const std::string& name,
                                       const std::string& local) {
  (void)::unlink((local + "/from-drive.bin").c_str());
  smbclient(share, auth, "get " + name + " from-drive.bin", local);
  auto got = platform::read_file(local + "/from-drive.bin");
  return got.ok() ? std::optional<std::string>(*got) : std::nullopt;
}

void fillingUp(const desktop::AppPlaces& places, const mounting::MountServices& services, pid_t& smb,
               const std::string& password) {
  const std::string id = kDrives[0][0];
  const std::string point = mountPoint(id);
  mounting::SmbMount m(id, kDrives[0][1], services);
  check(mountOnce(m) == 0, "Work is mounted on the home's own disk");
  const std::string local = g_work + "/local";  // the saves' sources, off the home's disk
  ::mkdir(local.c_str(), 0700);
  const std::string auth = local + "/smb.auth";
  (void)platform::replace_file(auth, "username = bench\npassword = " + password + "\n", 0600);
  const std::string share = *mounting::shareNameForDrive(id, *platform::read_file(places.smbShares()));

  // Files the drive has before the saves that go over them.
  const SavedFile over{"over-full.bin", randomBytes(100'000, 20)};
  const SavedFile overKilled{"over-smbkill.bin", randomBytes(100'000, 21)};
  for (const SavedFile& f : {over, overKilled}) {
    check(platform::replace_file(local + "/" + f.name, *f.before).ok() &&
              pelk::testing::run_command("cp '" + local + "/" + f.name + "' '" + point + "/'").ok(),
          f.name + " is copied through the mount");
    Result<app::VersionList, std::string> v = versionsOf(places, f.name);
    const bool landed = waitFor([&] {
      v = versionsOf(places, f.name);
      return v.ok() && !v->versions.empty() && v->versions[0].size == f.before->size();
    }, 60);
    check(landed, "the drive has " + f.name + " (" + versionsText(v) + ")");
  }

  // The disk filled to within 1 MiB before each save, as the kept copies of the saves before it
  // take room too. The filler's blocks are only allocated, so the disk's image stays small.
  const std::string filler = home() + "/filler.bin";
  auto fill = [&] {
    (void)::unlink(filler.c_str());
    struct statvfs room {};
    ::statvfs(home().c_str(), &room);
    const int64_t free_bytes = int64_t(room.f_bavail) * int64_t(room.f_frsize);
    const int fd = ::open(filler.c_str(), O_CREAT | O_WRONLY, 0600);
    const bool filled = fd >= 0 && ::posix_fallocate(fd, 0, free_bytes - (1 << 20)) == 0;
    if (fd >= 0) ::close(fd);
    ::statvfs(home().c_str(), &room);
    return check(filled, "the home's disk is filled to " + std::to_string(room.f_bavail * room.f_frsize) + " bytes free");
  };

  struct Save {
    SavedFile file;
    size_t size;
    bool python;
  };
  const std::vector<Save> saves = {{{"small-full.bin", std::nullopt}, 3'000'000, false},
                                   {{"large-full.bin", std::nullopt}, 40u << 20, false},
                                   {{"small-full-py.bin", std::nullopt}, 3'000'000, true},
                                   {over, 3'000'000, false}};
  unsigned seed = 30;
  for (const Save& s : saves) {
    const std::string source = local + "/" + s.file.name;
    (void)platform::replace_file(source, randomBytes(s.size, ++seed));
    fill();
    const std::string target = point + "/" + s.file.name;
    const std::string command =
        s.python ? "python3 -c 'import sys\nwith open(sys.argv[1], \"rb\") as i, open(sys.argv[2], \"wb\") as o:\n"
                   "    while b := i.read(65536): o.write(b)' '" + source + "' '" + target + "'"
                 : "cp '" + source + "' '" + target + "'";
    const auto ran = pelk::testing::run_command(command + " 2>&1");
    g_report << "   " << (s.python ? "python" : "cp") << " " << s.file.name << ": " << ran.status << " "
             << ran.out.substr(0, 200) << "\n";
    check(ran.status != 0, "the save of " + s.file.name + " is refused to its writer");
    // Told at no moment as a save that finishes once there is room: its bytes never all arrived.
    const auto lines = boardLines(places);
    check(std::none_of(lines.begin(), lines.end(), [](const auto& l) { return l.state == app::LandingLine::State::full; }),
          "no save is said to wait for room after " + s.file.name);
  }
  check(::unlink(filler.c_str()) == 0, "room is freed");
  std::set<uint64_t> told;
  for (const Save& s : saves) checkRefusedSave(places, s.file, home() + "/smb.err", told);
  check(drivesBytes(share, auth, over.name, local) == over.before, over.name + " reads back with its earlier bytes");
  checkDrivesFiles(share, auth, local, {over.name, overKilled.name});

  // pelkos-smb killed during a copy through the mount, once its scratch copy is 4 MiB on: a new
  // file, then over a file the drive had. The desktop's client writes one file at a time, and its
  // mount goes with the server: each copy has a fresh mount and server.
  const SavedFile bigKilled{"big-smbkill.bin", std::nullopt};
  auto scratchCopiesPast = [&](uint64_t at_least) {
    size_t n = 0;
    const std::string stage = places.shared().support() + "/stage";
    for (const auto& drive : desktop::folderNames(stage)) {
      for (const auto& name : desktop::folderNames(stage + "/" + drive)) {
        struct stat st {};
        n += name.ends_with(".part") && ::stat((stage + "/" + drive + "/" + name).c_str(), &st) == 0 &&
             uint64_t(st.st_size) >= at_least;
      }
    }
    return n;
  };
  int round = 0;
  for (const SavedFile& f : {bigKilled, overKilled}) {
    const std::string source = local + "/" + f.name;
    (void)platform::replace_file(source, randomBytes(100u << 20, ++seed));
    const pid_t copy = pelk::testing::spawn_program({"/bin/cp", source, point + "/" + f.name}, {"PATH=/usr/bin:/bin"},
                                                    local, local + "/" + f.name + ".cp");
    check(waitFor([&] { return scratchCopiesPast(4u << 20) >= 1; }, 120) && ::waitpid(copy, nullptr, WNOHANG) == 0,
          "the copy of " + f.name + " is under way");
    check(::kill(smb, SIGKILL) == 0 && ::waitpid(smb, nullptr, 0) == smb, "pelkos-smb is killed mid-copy");
    smb = -1;
    int status = 0;
    const bool ended = waitFor([&] { return ::waitpid(copy, &status, WNOHANG) == copy; }, 120);
    if (!ended) {
      ::kill(copy, SIGKILL);
      ::waitpid(copy, nullptr, 0);
    }
    check(ended && WIFEXITED(status) && WEXITSTATUS(status) != 0,
          "the cut copy's cp is told it failed: " + platform::read_file(local + "/" + f.name + ".cp").value_or(""));
    const std::string log = home() + "/smb-again-" + std::to_string(++round) + ".err";
    smb = start({PELKOS_SMB_PATH}, log);
    check(waitFor([] { return serverAnswers(); }, 120), "pelkos-smb answers again");
    checkRefusedSave(places, f, log, told);
    services.mounter->forceUnmount(point);
    mounting::SmbMount again(id, kDrives[0][1], services);
    check(mountOnce(again) == 0, "Work is mounted again");
  }
  check(drivesBytes(share, auth, overKilled.name, local) == overKilled.before,
        overKilled.name + " reads back with its earlier bytes");
  checkDrivesFiles(share, auth, local, {over.name, overKilled.name});
  if (g_steps.failed()) {
    for (const char* log : {"/smb.err", "/smb-again-1.err", "/smb-again-2.err"}) {
      std::istringstream lines(platform::read_file(home() + log).value_or(""));
      for (std::string line; std::getline(lines, line);)
        if (line.find(".bin") != std::string::npos || line.find(".tmp") != std::string::npos)
          g_report << "   " << log + 1 << ": " << line.substr(0, 400) << "\n";
    }
  }
  mounting::backgroundPool().waitForDone();
  services.mounter->forceUnmount(point);
}

#ifdef PELK_DRIVE_PROGRAM
// "program": the application's own program over the home, as the person starts it, from a copy
// laid out in ~/.local/opt/pelkDrive (its program, the agent supervisor, the built daemon and SMB
// server beside it, and the agents' units naming them with the home's drives, as tools/run sets a
// daemon up; the program registers units naming the programs beside itself),
// with a private bus standing in for the system bus: its launch registers both agents with the
// supervisor, lists both drives and mounts them itself; a file written through the mount reads back
// with smbclient; logind's return from sleep and a new default route each re-validate every mount
// once; a second start ends at once and leaves it running; SIGTERM unregisters the eject approval
// and ends it with 0.
void theProgram() {
  desktop::testing::SecretServiceBus system(false);
  check(!system.address().empty(), "a private bus stands in for the system bus " + system.why());
  const std::string copy = home() + "/.local/opt/pelkDrive";
  const std::string installed = copy + "/bin/pelkDrive";
  const std::string supervisor = copy + "/bin/pelkos-supervisor";
  const std::string daemon = copy + "/bin/pelkos-daemon";
  const std::string smb = copy + "/bin/pelkos-smb";
  const std::string environment = "\nEnvironment=HOME=" + home() + " PATH=/usr/bin:/bin PELKOS_DRIVES_DIR=" +
                                  drivesDir() + " PELKOS_STAGE_DIRS=" + home() + "/stage\n";
  auto unit = [&](const std::string& program) {
    return "[Unit]\nStartLimitIntervalSec=10\nStartLimitBurst=5\n[Service]\nExecStart=" + program + environment +
           "Restart=always\nRestartPreventExitStatus=78\nRestartSec=1\n";
  };
  check(run({"/bin/mkdir", "-p", copy + "/bin", copy + "/share/systemd/user"}) == 0 &&
            run({"/bin/cp", PELK_DRIVE_PROGRAM, installed}) == 0 &&
            run({"/bin/cp", PELK_SUPERVISOR_PROGRAM, supervisor}) == 0 &&
            run({"/bin/cp", PELKOS_DAEMON_PATH, daemon}) == 0 && run({"/bin/cp", PELKOS_SMB_PATH, smb}) == 0 &&
            platform::replace_file(copy + "/share/systemd/user/pelkos-daemon.service", unit(daemon)).ok() &&
            platform::replace_file(copy + "/share/systemd/user/pelkos-smb.service", unit(smb)).ok(),
        "the program is installed in ~/.local/opt/pelkDrive with the supervisor, the daemon, the SMB server and the "
        "agents' units");
  std::vector<std::string> env{"HOME=" + home(), "XDG_RUNTIME_DIR=" + runtime(), "PATH=/usr/bin:/bin:/usr/sbin:/sbin",
                               "LANG=C.UTF-8", "QT_QPA_PLATFORM=offscreen", "QT_QUICK_BACKEND=software",
                               "DBUS_SYSTEM_BUS_ADDRESS=" + system.address()};
  for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "ASAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
  {
    // The person chose to have both drives mounted when they sign in.
    const auto at = desktop::AppPlaces::fromEnvironment();
    bool chosen = at.makeConfigFolder().ok();
    desktop::Defaults defaults(at.defaultsFile());
    for (const auto& d : kDrives)
      chosen = defaults.set(mounting::MountOnDemand::momentKey(mounting::Moment::signIn, d[0]), true).ok() && chosen;
    check(chosen, "both drives are chosen to mount at sign-in");
  }
  const std::string err = home() + "/program.err";
  const pid_t program = pelk::testing::spawn_program({installed}, env, home(), err);
  check(program > 0, "the program starts");
  auto logged = [&] {
    auto text = platform::read_file(err);
    return text.ok() ? *text : std::string();
  };
  auto count = [&](const std::string& line) {
    const std::string text = logged();
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
  };

  // The agents, registered by the program's launch, run under the copy's supervisor.
  const auto places = desktop::AppPlaces::fromEnvironment();
  const spine::AgentManager manager{supervisor, {}, copy + "/share/systemd/user"};
  auto active = [&](const char* unit) {
    auto out = spine::runForOutput(manager.tool, {"show", "-p", "ActiveState", "--value", unit});
    return out && out->starts_with("active");
  };
  check(waitFor([&] { return active("pelkos-daemon.service") && active("pelkos-smb.service"); }, 90),
        "the supervisor runs both agents the program registered");
  checkBothSharesListed(places);
  const std::string password = mounting::readSharePassword(places).value_or("");
  const std::string share1 =
      mounting::shareNameForDrive(kDrives[0][0], platform::read_file(places.smbShares()).value_or("")).value_or("");

  const std::string m1 = mountPoint(kDrives[0][0]);
  const std::string m2 = mountPoint(kDrives[1][0]);
  auto mountedAt = [](const std::string& m) {
    std::vector<std::string> shared;
    for (const auto& s : desktop::mountedShares()) shared.push_back(s.path);
    auto target = desktop::shareBehindLinks(m, shared);
    return target && target->starts_with(runtime() + "/gvfs/smb-share:");
  };
  check(waitFor([&] { return mountedAt(m1) && mountedAt(m2); }, 120), "the program lists and mounts both drives");
  auto mountinfo = platform::read_file("/proc/self/mountinfo");
  check(mountinfo.ok() && mountinfo->find(" - fuse.gvfsd-fuse ") != std::string::npos,
        "the desktop's FUSE mount is in mountinfo");

  const std::string auth = home() + "/program-smb.auth";
  check(platform::replace_file(auth, "username = bench\npassword = " + password + "\n", 0600).ok(),
        "smbclient's authentication file");
  const std::string bytes = randomBytes(1024 * 1024 + 3, 7);
  check(platform::replace_file(m1 + "/through-the-program.bin", bytes, 0644).ok(),
        "a file is written through the program's mount");
  const std::string scratch = home() + "/program-scratch";
  ::mkdir(scratch.c_str(), 0700);
  const std::string got = smbclient(share1, auth, "get through-the-program.bin back.bin", scratch);
  auto back = platform::read_file(scratch + "/back.bin");
  check(back.ok() && *back == bytes, "smbclient reads it back byte-identical (" + got.substr(0, 80) + ")");

  // The watches: a wake, then (past the mounts' two-second rule) a new default route.
  const std::string wake = "re-validating after wake from sleep";
  const std::string route = "re-validating after network path now satisfied over [";
  QDBusConnection logind = QDBusConnection::connectToBus(QString::fromStdString(system.address()), "logind");
  check(logind.registerService("org.freedesktop.login1"), "the stand-in system bus gives logind's name");
  QDBusMessage woke =
      QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
  woke << false;
  const auto sent = std::chrono::steady_clock::now();
  logind.send(woke);
  const bool rewoke = waitFor([&] { return count(wake) >= 2; }, 30);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
  check(rewoke, "PrepareForSleep(false) re-validates both mounts (after " + std::to_string(took.count()) + " ms)");
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // the two-second rule is on real time
  const bool routed =
      run({"/sbin/ip", "link", "add", "pelk0", "type", "veth", "peer", "name", "pelk1"}) == 0 &&
      run({"/sbin/ip", "link", "set", "pelk1", "up"}) == 0 && run({"/sbin/ip", "link", "set", "pelk0", "up"}) == 0 &&
      run({"/sbin/ip", "addr", "add", "10.77.0.1/24", "dev", "pelk0"}) == 0 &&
      run({"/sbin/ip", "route", "add", "default", "via", "10.77.0.2", "dev", "pelk0"}) == 0;
  check(routed, "a default route comes up over a new link");
  check(waitFor([&] { return count(route) >= 2; }, 30), "the new path re-validates both mounts");
  {
    std::istringstream lines(logged());
    for (std::string line; std::getline(lines, line);)
      if (line.find("re-validating after") != std::string::npos) g_report << "   " << line << "\n";
  }
  check(count(wake) == 2 && count(route) == 2, "each change re-validated each mount once (" +
                                                   std::to_string(count(wake)) + ", " + std::to_string(count(route)) +
                                                   ")");

  // A second start reaches this one and ends; this one keeps running.
  const pid_t second = pelk::testing::spawn_program({installed}, env, home(), home() + "/second.err");
  int status = -1;
  const bool ended = waitFor([&] { return ::waitpid(second, &status, WNOHANG) == second; }, 60);
  check(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0, "a second start ends with 0");
  check(::waitpid(program, &status, WNOHANG) == 0, "the first keeps running");

  ::kill(program, SIGTERM);
  const bool quit = waitFor([&] { return ::waitpid(program, &status, WNOHANG) == program; }, 60);
  check(quit && WIFEXITED(status) && WEXITSTATUS(status) == 0,
        "SIGTERM ends the program with 0 (" + std::to_string(status) + ")");
  check(logged().find("eject approval unregistered") != std::string::npos, "the eject approval is unregistered");
  if (g_steps.failed()) g_report << logged();

  const desktop::Mounter& live = desktop::Mounter::forThisMachine();
  for (const auto& m : {m1, m2}) check(live.unmount(m).status == 0, "unmounting " + m);
  stopSupervisor();
}
#endif

int scenario(const std::string& identity) {
  const bool user = identity == "user" || identity == "second";
  const uid_t uid = ::getuid();
  check(user ? uid == kNobody : uid == 0, "the scenario runs as " + identity);
  std::vector<std::string> lines;
  std::mutex lines_lock;
  desktop::setLogSink([&](std::string_view line) {
    std::lock_guard hold(lines_lock);
    lines.emplace_back(line);
    std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
  });

  // The session's keyring runs unlocked before anything mounts, as on a person's desktop. Left to
  // the bus to start on the SMB client's first password look-up, it comes up while that look-up is
  // in flight, which then waits out the bus's reply timeout, longer than a mount may take.
  std::string keyring_why;
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  pid_t keyring = bus ? desktop::testing::startUnlockedKeyring(bus, home(), runtime(), keyring_why) : -1;
  check(keyring > 0, "the session's keyring is unlocked" + (keyring > 0 ? std::string() : ": " + keyring_why));

#ifdef PELK_DRIVE_PROGRAM
  if (identity == "program") {
    int argc = 1;
    char name[] = "pelk-mount-scenario";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    theProgram();
    return g_steps.failed() ? 1 : 0;
  }
#endif
  const auto places = desktop::AppPlaces::fromEnvironment();
  const pid_t daemon = start({PELKOS_DAEMON_PATH}, home() + "/daemon.err");
  pid_t waited = daemon;
  auto serving = pelk::testing::wait_until_serving(waited, places.shared().daemon_socket(), std::chrono::seconds(90),
                                                   [] { return std::string(); });
  check(serving.ok(), "pelkos-daemon serves two drives" + (serving.ok() ? std::string() : ": " + serving.error()));
  const spine::AgentManager supervised = smbUnderSupervisor();
  pid_t smb = -1;
  if (identity == "eject" || identity == "colour") {
    check(spine::registerAgent(supervised, spine::kSmbAgent).status == 0, "the supervisor starts pelkos-smb");
  } else {
    smb = start({PELKOS_SMB_PATH}, home() + "/smb.err");
  }
  checkBothSharesListed(places);
  check(waitFor([] { return serverAnswers(); }, 30), "adapterAnswersSmb is true against pelkos-smb");
  if (identity == "second") {
    const auto record = platform::read_file(places.smbFolder() + "/port");
    check(record.ok() && *record == std::to_string(serverPort()) && serverPort() != 14459,
          "the second person's server listens on a port of its own (" + std::to_string(serverPort()) +
              "), recorded in smb/port");
  }
  const auto password = mounting::readSharePassword(places);
  check(password.has_value(), "the share password is there");
  check(platform::make_private_folder(home() + "/.config").ok() &&
            platform::make_private_folder(home() + "/.config/gtk-3.0").ok() &&
            platform::replace_file(places.gtkBookmarks(), kPersonsRows).ok(),
        "the person's own sidebar rows are written");

  int argc = 1;
  char name[] = "pelk-mount-scenario";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  const desktop::Mounter& live = desktop::Mounter::forThisMachine();
  check(live.route() == desktop::MountRoute::desktop, "this kernel has no cifs: the desktop route is taken");
  int tool_runs = 0;
  int admin_runs = 0;
  int forced_runs = 0;
  desktop::Mounter::Tools tools = desktop::Mounter::Tools::live();
  // These scenarios are about what a mount does, not about the tool's deadline (the fake tools'
  // tests hold that): on a loaded machine the desktop's SMB client has taken longer than the 15 s a
  // person waits over a fresh session's first mount. The kept mount's scenario keeps the person's
  // deadline, since a mount held past it is part of what it watches.
  if (identity != "keep") tools.deadline_ms = 90000;
  // Nothing on this route may ask for an administrator: a run of pkexec is counted.
  const std::string pkexec = tools.pkexec;
  tools.terminal = [&, pkexec](const desktop::TerminalRun& r) {
    ++tool_runs;
    if (r.program == pkexec) ++admin_runs;
    return desktop::runOnTerminal(r);
  };
  tools.process = [&, pkexec](const std::string& program, const std::vector<std::string>& args) {
    if (std::find(args.begin(), args.end(), "-f") != args.end()) ++forced_runs;
    if (program == pkexec) ++admin_runs;
    return desktop::runProcess(program, args);
  };
  const desktop::Mounter counted(live.route(), tools);
  mounting::MountServices services = mounting::MountServices::live(places);
  services.mounter = &counted;
  // lsof walks every process's open files, which on a loaded machine takes longer than the
  // program's own bound: the scenario checks what an eject makes of the holders, not lsof's speed.
  services.holders = [](const std::string& path) { return mounting::openFileHolders(path, mounting::kLsof, 60); };

  if (identity == "bench" || identity == "then") {
    if (identity == "bench") {
      figures(places, services, *password);
    } else {
      onMountedDrive(services);
    }
    stop({smb, daemon});
    return g_steps.failed() ? 1 : 0;
  }
  if (identity == "eject") {
    ejecting(places, services, supervised, Session{lines, lines_lock});
    (void)spine::unregisterAgent(supervised, spine::kSmbAgent);
    stopSupervisor();
    stop({daemon});
    return g_steps.failed() ? 1 : 0;
  }
  if (identity == "colour") {
    colouring(places, services, supervised);
    (void)spine::unregisterAgent(supervised, spine::kSmbAgent);
    stopSupervisor();
    stop({daemon});
    return g_steps.failed() ? 1 : 0;
  }
  if (identity == "full") {
    pid_t running = smb;
    fillingUp(places, services, running, *password);
    stop({running, daemon});
    return g_steps.failed() ? 1 : 0;
  }
  if (identity == "keep") {
    pid_t running = smb;
    keeping(places, services, running, Session{lines, lines_lock}, tool_runs, forced_runs);
    stop({running, daemon});
    return g_steps.failed() ? 1 : 0;
  }

  std::vector<std::unique_ptr<mounting::SmbMount>> mounts;
  for (const auto& d : kDrives) {
    mounts.push_back(std::make_unique<mounting::SmbMount>(d[0], d[1], services));
    const int32_t code = mountOnce(*mounts.back());
    check(code == 0, std::string("mounting ") + d[1] + " answers 0 (" + std::to_string(code) + ", " +
                         mounts.back()->status() + ")");
    check(mounts.back()->status() == "Mounted", std::string(d[1]) + " shows Mounted");
  }
  for (const auto& n : desktop::folderNames(runtime() + "/gvfs")) g_report << "   in the FUSE mount: " << n << "\n";
  check(admin_runs == 0, "no administrator was asked (" + std::to_string(admin_runs) + " runs of pkexec)");
  check(tool_runs == 2, "the mount tool ran once per drive");
  mounting::backgroundPool().waitForDone();
  QCoreApplication::processEvents();

  // Where the files are.
  auto mountinfo = platform::read_file("/proc/self/mountinfo");
  check(mountinfo.ok() && mountinfo->find(" - fuse.gvfsd-fuse ") != std::string::npos,
        "the desktop's FUSE mount is in mountinfo");
  const std::string m1 = mountPoint(kDrives[0][0]);
  const std::string m2 = mountPoint(kDrives[1][0]);
  std::vector<std::string> shared;
  for (const auto& s : desktop::mountedShares()) shared.push_back(s.path);
  auto target = desktop::shareBehindLinks(m1, shared);
  check(target && target->starts_with(runtime() + "/gvfs/smb-share:"), m1 + " leads to the share's folder");
  if (identity == "second") {
    check(target && target->find("port=" + std::to_string(serverPort()) + ",") != std::string::npos,
          "the mount went to the port the second person's server recorded: " + target.value_or("(none)"));
  }
  struct stat st {};
  check(platform::mount_root() == runtime() + "/pelk", "the mount root is in the session's runtime folder");
  check(::lstat(platform::mount_root().c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 07777) == 0700 &&
            st.st_uid == uid,
        "the mount root is the person's own, 0700");
  check(::lstat(m1.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && st.st_uid == uid,
        "the mount point is a link owned by the person");

  // Bytes both ways.
  const std::string auth = home() + "/smb.auth";
  check(platform::replace_file(auth, "username = bench\npassword = " + password.value_or("") + "\n", 0600).ok(),
        "smbclient's authentication file");
  const std::string share1 = *mounting::shareNameForDrive(kDrives[0][0], *platform::read_file(places.smbShares()));
  const std::string through = randomBytes(3 * 1024 * 1024 + 17, 1);
  check(platform::replace_file(m1 + "/through-mount.bin", through, 0644).ok(), "a file is written through the mount");
  const std::string scratch = home() + "/scratch";
  ::mkdir(scratch.c_str(), 0700);
  const std::string got = smbclient(share1, auth, "get through-mount.bin back.bin", scratch);
  auto back = platform::read_file(scratch + "/back.bin");
  check(back.ok() && *back == through, "smbclient reads it back byte-identical (" + got.substr(0, 80) + ")");
  const std::string other = randomBytes(2 * 1024 * 1024 + 5, 2);
  check(platform::replace_file(scratch + "/from-smbclient.bin", other).ok(), "a file for smbclient");
  const std::string put = smbclient(share1, auth, "put from-smbclient.bin", scratch);
  auto seen = platform::read_file(m1 + "/from-smbclient.bin");
  check(seen.ok() && *seen == other, "the mount reads smbclient's file byte-identical (" + put.substr(0, 80) + ")");

  // What the mount recorded.
  check(mounting::isRecordedSoft(places, kDrives[0][0], m1), "the soft record names the mount point");
  auto served = platform::read_file(places.smbServedNames());
  check(served.ok() && *served == "Design Team\nWork\n", "the served names are recorded");
  auto rows = platform::read_file(places.gtkBookmarks());
  check(rows.ok() && *rows == kPersonsRows + desktop::fileUri(m1) + " Work\n" + desktop::fileUri(m2) + " Design Team\n",
        "the sidebar rows follow the person's untouched rows: " + rows.value_or("(none)"));

  // A second mount runs nothing.
  check(mountOnce(*mounts[0]) == 0 && tool_runs == 2 && admin_runs == 0, "a second mount runs nothing");

  // The application started again finds the mount.
  auto again = pelk::testing::run_command(self() + " --check " + kDrives[0][0] + " '" + g_work + "' 2>&1");
  check(again.status == 0, "a new start of the application finds the drive mounted: " + again.out);

  // The drive's icon, served exactly as made.
  check(!mounting::makeDriveIcon(places, "Cobalt", kDrives[0][0]), "the drive icon is made");
  const std::string icon = smbclient(share1, auth, "get .VolumeIcon.icns served.icns", scratch);
  auto made = platform::read_file(places.icons() + "/" + kDrives[0][0] + ".icns");
  auto servedIcon = platform::read_file(scratch + "/served.icns");
  check(made.ok() && servedIcon.ok() && *made == *servedIcon, "pelkos-smb serves exactly the icon's bytes");

  // The password is in no argument list, environment, status or log line of the session.
  bool clean = true;
  std::string where;
  for (pid_t p : descendantsOf(::getppid())) {
    for (const char* file : {"cmdline", "environ"}) {
      auto text = platform::read_file("/proc/" + std::to_string(p) + "/" + file);
      if (text.ok() && password && text->find(*password) != std::string::npos) {
        clean = false;
        where += " " + std::to_string(p) + "/" + file;
      }
    }
  }
  for (const auto& m : mounts) clean = clean && m->status().find(password.value_or("\x01")) == std::string::npos;
  {
    std::lock_guard hold(lines_lock);
    for (const auto& l : lines) clean = clean && l.find(password.value_or("\x01")) == std::string::npos;
  }
  check(clean, "the password is in no argv, environment, status or log" + where);

  // Unmount, then stop.
  for (const auto& m : {m1, m2}) check(counted.unmount(m).status == 0, "unmounting " + m);
  check(waitFor([&] { return !mounting::mountedVolumePath(m1, suitePaths()); }, 20),
        "the share is gone once unmounted");
  stop({smb, daemon});
  return g_steps.failed() ? 1 : 0;
}

int checkMounted(const std::string& drive_id) {
  int argc = 1;
  char name[] = "pelk-mount-scenario";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  mounting::MountServices services = mounting::MountServices::live(desktop::AppPlaces::fromEnvironment());
  mounting::SmbMount m(drive_id, "Work", services);
  m.refreshState();
  std::printf("%s at %s\n", m.status().c_str(), m.mountPath().value_or("nowhere").c_str());
  mounting::backgroundPool().waitForDone();
  return m.status() == "Mounted" && m.mountPath() == mountPoint(drive_id) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: pelk-mount-scenario --namespace|--scenario root|user WORK, or --check ID WORK\n");
    return 2;
  }
  const std::string mode = argv[1];
  g_work = argv[3];
  if (mode == "--check") return checkMounted(argv[2]);
  g_report.open(g_work + "/report", std::ios::app);
  if (mode == "--namespace") return inNamespace(argv[2]);
  if (mode == "--scenario") return scenario(argv[2]);
  return 2;
}
