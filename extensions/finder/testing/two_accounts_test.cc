// Two accounts of one machine, each with its own copy, each with its file manager running the module
// as installed: account A has a copy of its own in its home (~/.local/opt/pelkDrive, A's all the
// way), account B uses the administrator's copy (a root-owned opt/pelkDrive). Both copies hold the
// real pelk-finder. The machine's file naming the module's program (in this test's private /etc)
// names one copy or the other. The accounts are two throwaway uids, each file manager a stand-in
// that becomes its account (fm-host-first-file, fm-host-menu-flow).
// - At its first file, with or without a drive of its own mounted, each account's file manager
//   must start only a program it may run, and the pelk-finder it starts must run as that account,
//   from that copy; a copy of one account never runs in the other's file manager.
// - Through the PELK DRIVE menu, Versions… and Make Online Only must reach the account's own copy's
//   application and daemon, as that account, and nothing of the other's. The desktop's session bus
//   knows only accounts of the password database, so this test adds the two to its private /etc.
// Root only.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "extensions/finder/testing/private_etc.h"
#include "extensions/finder/testing/share_mount.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "testing/child_program.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"
#include "testing/trust_lines.h"

namespace {

constexpr const char* kDrive = "0123456789abcdefghjkmnpqrs";
const std::string kNamingFile = PELK_FINDER_PROGRAM_FILE;

const pelk::finder::testing::PrivateEtc& privateEtc() {
  static pelk::finder::testing::PrivateEtc etc(kNamingFile.substr(0, kNamingFile.rfind('/')));
  return etc;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A folder of the machine laid as the copies' install lays it: owned by `uid`, writable by it alone.
void lay(const std::string& path, uid_t uid, mode_t mode) {
  ASSERT_TRUE(::mkdir(path.c_str(), mode) == 0 || errno == EEXIST) << path;
  ASSERT_EQ(::chown(path.c_str(), uid, uid), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

void copyAs(const std::string& from, const std::string& to, uid_t uid, mode_t mode) {
  std::error_code error;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
  ASSERT_FALSE(error) << from << " -> " << to << ": " << error.message();
  ASSERT_EQ(::chown(to.c_str(), uid, uid), 0) << to;
  ASSERT_EQ(::chmod(to.c_str(), mode), 0) << to;
}

struct Account {
  const char* name;
  uid_t uid;
};
const Account kA{"A", 61001};
const Account kB{"B", 61002};

// The machine: the two copies, the module and the file manager's stand-in where every account may
// read them (the build tree may lie in a folder only root can enter), and each account's home and
// runtime folder with its mount root. Whether a drive of an account is mounted is a case's.
struct Machine {
  pelk::testing::TempDir top{"two-accounts"};
  std::string module = top.join("lib/libpelkdrive-nautilus.so");
  std::string host = top.join("lib/fm-host-first-file");
  std::string machineCopy = top.join("opt/pelkDrive");
  std::string homeA = top.join("home/a");
  std::string homeB = top.join("home/b");
  std::string ownCopyA = homeA + "/.local/opt/pelkDrive";
  std::string ownCopyB = homeB + "/.local/opt/pelkDrive";

  void build() {
    ASSERT_EQ(::chmod(top.path().c_str(), 0755), 0);
    lay(top.join("lib"), 0, 0755);
    copyAs(PELK_INSTALLED_MODULE, module, 0, 0755);
    copyAs(PELK_FIRST_FILE, host, 0, 0755);
    // The administrator's copy, root's all the way.
    for (const char* part : {"opt", "opt/pelkDrive", "opt/pelkDrive/bin"}) lay(top.join(part), 0, 0755);
    copyAs(PELK_FINDER, machineCopy + "/bin/pelk-finder", 0, 0755);
    // A's own copy, in A's home as the person's install puts it.
    lay(top.join("home"), 0, 0755);
    lay(homeA, kA.uid, 0755);
    for (const char* part : {"/.local", "/.local/opt", "/.local/opt/pelkDrive", "/.local/opt/pelkDrive/bin"})
      lay(homeA + part, kA.uid, 0755);
    copyAs(PELK_FINDER, ownCopyA + "/bin/pelk-finder", kA.uid, 0755);
    // B uses the administrator's copy, yet keeps a copy of its own too, for the crossing.
    lay(homeB, kB.uid, 0755);
    for (const char* part : {"/.local", "/.local/opt", "/.local/opt/pelkDrive", "/.local/opt/pelkDrive/bin"})
      lay(homeB + part, kB.uid, 0755);
    copyAs(PELK_FINDER, ownCopyB + "/bin/pelk-finder", kB.uid, 0755);
    for (const Account& a : {kA, kB}) {
      lay(runtime(a), a.uid, 0700);
      lay(runtime(a) + "/pelk", a.uid, 0700);
      lay(runtime(a) + "/gvfs", a.uid, 0700);
      lay(share(a), a.uid, 0700);
    }
  }
  std::string home(const Account& a) const { return a.uid == kA.uid ? homeA : homeB; }
  std::string runtime(const Account& a) const { return top.join(std::string("run-") + a.name); }
  std::string share(const Account& a) const {
    return runtime(a) + "/gvfs/smb-share:port=14459,server=127.0.0.1,share=work";
  }
  std::string driveLink(const Account& a) const { return runtime(a) + "/pelk/" + kDrive; }
  // What the share shows, when the desktop's SMB mount stands over the account's gvfs folder.
  std::string shown(const Account& a) const { return top.join(std::string("shown-") + a.name); }
  // A drive of the account's mounted the way the application's desktop route does: its link in
  // the mount root to the share's folder.
  void mountDrive(const Account& a, bool mounted) const {
    ::unlink(driveLink(a).c_str());
    if (mounted) {
      ASSERT_EQ(::symlink(share(a).c_str(), driveLink(a).c_str()), 0);
      ASSERT_EQ(::lchown(driveLink(a).c_str(), a.uid, a.uid), 0);
    }
  }
};

void name(const std::string& program) {
  std::ofstream(kNamingFile) << program << "\n";
  ASSERT_EQ(::chmod(kNamingFile.c_str(), 0644), 0);
}

// What the account's file manager logged at its first file, with what it saw of the program it
// started while that ran. Kept in a file rather than a pipe: a program that outlived the file
// manager would hold a pipe open. Whatever it started and left running is ended here, by its id.
std::string firstFile(const Machine& m, const Account& a) {
  const std::string said = m.top.join(std::string("first-file-") + a.name);
  const std::string command = "env -i PATH=/usr/bin:/bin HOME=" + m.home(a) + " XDG_RUNTIME_DIR=" + m.runtime(a) +
                              " " + m.host + " " + m.module + " " + std::to_string(a.uid) + " > " + said + " 2>&1";
  pelk::testing::run_command(command);
  const std::string out = pelk::platform::read_file(said).value_or("");
  ::unlink(said.c_str());
  for (size_t at = out.find("log: started "); at != std::string::npos; at = out.find("log: started ", at + 1)) {
    const size_t open = out.find(" (", at), end = out.find('\n', at);
    if (open == std::string::npos || open > end) continue;
    const pid_t pid = static_cast<pid_t>(std::strtol(out.c_str() + open + 2, nullptr, 10));
    if (pid > 0) ::kill(pid, SIGKILL);
  }
  return out;
}

struct Expected {
  enum Kind { Started, Refused, NotYet } kind;
  std::string program;  // the copy's pelk-finder started, or the one named
  std::string refusal;  // the module's reason, for Refused
};

void check(const Machine& m, const std::string& said, const Account& a, const Expected& e) {
  SCOPED_TRACE(std::string("account ") + a.name + "'s file manager said:\n" + said);
  const std::string ranAs = "program: uid=" + std::to_string(a.uid) + " euid=" + std::to_string(a.uid) + " exe=";
  switch (e.kind) {
    case Expected::Started:
      EXPECT_TRUE(has(said, "log: started " + e.program + " (")) << "the module did not start " << e.program;
      // It runs as this account and no other, from the copy named.
      EXPECT_TRUE(has(said, ranAs + e.program + "\n")) << "the started program is not " << e.program << " as uid "
                                                       << a.uid;
      break;
    case Expected::Refused:
      EXPECT_TRUE(has(said, "log: pelk-finder not started: " + e.refusal + "\n")) << "no refusal said";
      EXPECT_FALSE(has(said, "log: started")) << "a program was started";
      EXPECT_FALSE(has(said, "program: ")) << "a program ran";
      break;
    case Expected::NotYet:
      EXPECT_TRUE(has(said, "log: pelk-finder not started yet: " + e.program +
                                " is this account's own, and no drive is mounted in " + m.runtime(a) + "/pelk\n"))
          << "the module did not say it waits for a drive";
      EXPECT_FALSE(has(said, "log: started")) << "a program was started";
      EXPECT_FALSE(has(said, "program: ")) << "a program ran";
      break;
  }
}

TEST(FileManagerTwoAccounts, EachAccountsFileManagerRunsOnlyAProgramItMayAsItself) {
  if (::geteuid() != 0) GTEST_SKIP() << "two accounts' file managers need root";
  if (!privateEtc().failure.empty()) GTEST_SKIP() << privateEtc().failure;
  Machine m;
  ASSERT_NO_FATAL_FAILURE(m.build());
  const std::string aProgram = m.ownCopyA + "/bin/pelk-finder";
  const std::string machineProgram = m.machineCopy + "/bin/pelk-finder";
  const std::string bProgram = m.ownCopyB + "/bin/pelk-finder";
  const std::string aRefusedByB = m.homeA + " belongs to uid 61001, not to root or uid 61002";
  const std::string bRefusedByA = m.homeB + " belongs to uid 61002, not to root or uid 61001";

  struct Case {
    const char* name;
    std::string named;
    bool driveA, driveB;  // a drive of the account's mounted
    Expected forA, forB;
  };
  const std::vector<Case> cases = {
      {"A's own copy named, each with a drive: A runs it as A, B's file manager runs nothing", aProgram, true, true,
       {Expected::Started, aProgram, ""}, {Expected::Refused, aProgram, aRefusedByB}},
      {"A's own copy named before A has a drive: A waits, B still runs nothing", aProgram, false, true,
       {Expected::NotYet, aProgram, ""}, {Expected::Refused, aProgram, aRefusedByB}},
      {"B's own copy named: B runs it as B, A's file manager runs nothing", bProgram, true, true,
       {Expected::Refused, bProgram, bRefusedByA}, {Expected::Started, bProgram, ""}},
      {"the administrator's copy named: each runs it as itself", machineProgram, true, true,
       {Expected::Started, machineProgram, ""}, {Expected::Started, machineProgram, ""}},
      {"the administrator's copy named, no drive mounted: it starts at the first file all the same", machineProgram,
       false, false, {Expected::Started, machineProgram, ""}, {Expected::Started, machineProgram, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(name(c.named));
    ASSERT_NO_FATAL_FAILURE(m.mountDrive(kA, c.driveA));
    ASSERT_NO_FATAL_FAILURE(m.mountDrive(kB, c.driveB));
    // Both accounts' file managers meet their first file while both drives stand as the case has them.
    const std::string saidA = firstFile(m, kA);
    const std::string saidB = firstFile(m, kB);
    check(m, saidA, kA, c.forA);
    check(m, saidB, kB, c.forB);
  }
}


const std::string kShare = "smb-share:port=14459,server=127.0.0.1,share=work";
const std::string kAdministratorsTrust = kNamingFile.substr(0, kNamingFile.rfind('/')) + "/trust";

std::string text(const std::string& path) { return pelk::platform::read_file(path).value_or(""); }

// The lines of `all` that begin with `head`.
std::vector<std::string> linesOf(const std::string& all, const std::string& head) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < all.size()) {
    const size_t end = all.find('\n', at);
    const std::string line = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.rfind(head, 0) == 0) out.push_back(line);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// One account's side of the machine while a flow runs: its session bus, its daemon (the peer of
// its copy) and the desktop's SMB mount holding its drive's share. Every process it starts is
// ended by its id when it goes, and the mount with them.
struct Side {
  const Machine& m;
  const Account& a;
  std::string copy;  // the account's copy, whose daemon serves it
  std::string out, bus, peerRecord, appSeen, release;
  std::unique_ptr<pelk::finder::testing::ShareMount> mount;
  std::vector<pid_t> started;

  Side(const Machine& machine, const Account& account, std::string copyFolder)
      : m(machine), a(account), copy(std::move(copyFolder)) {
    out = m.top.join(std::string("out-") + a.name);
    bus = m.runtime(a) + "/bus";
    peerRecord = out + "/peer";
    appSeen = out + "/app";
    release = out + "/release";
  }
  std::vector<std::string> env() const {
    return {"PATH=/usr/bin:/bin", "HOME=" + m.home(a), "XDG_RUNTIME_DIR=" + m.runtime(a),
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + bus, "PELK_APP_SEEN=" + appSeen,
            "ASAN_OPTIONS=detect_leaks=0"};
  }
  // What a step said on its standard error.
  std::string err(const std::string& what) const { return out + "/" + what + ".err"; }

  void start() {
    // What an earlier stage's side of this account recorded is not this one's.
    std::filesystem::remove_all(out);
    lay(out, a.uid, 0755);
    lay(m.shown(a), a.uid, 0700);
    const std::string file = m.shown(a) + "/Report.pdf";
    std::ofstream(file) << std::string(4096, 'r');
    ASSERT_EQ(::chown(file.c_str(), a.uid, a.uid), 0);
    mount = std::make_unique<pelk::finder::testing::ShareMount>(m.runtime(a) + "/gvfs", kShare, m.shown(a), a.uid);
    ASSERT_TRUE(mount->failure().empty()) << mount->failure();
    const std::string config = out + "/bus.conf";
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:path=" << bus
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                             "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    ASSERT_EQ(::chmod(config.c_str(), 0644), 0);
    const std::string id = std::to_string(a.uid);
    const pid_t busPid = pelk::testing::spawn_program(
        {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "/usr/bin/dbus-daemon",
         "--config-file=" + config, "--nofork", "--nopidfile"},
        env(), out, err("bus"));
    ASSERT_GT(busPid, 0);
    started.push_back(busPid);
    const pid_t peerPid = pelk::testing::spawn_program({copy + "/bin/pelkos-daemon", id, kDrive, peerRecord}, env(),
                                                       out, err("peer"));
    ASSERT_GT(peerPid, 0);
    started.push_back(peerPid);
    ASSERT_TRUE(pelk::testing::eventually([&] {
      return ::access(bus.c_str(), F_OK) == 0 && has(text(peerRecord), "listening ");
    })) << "account " << a.name << "'s bus and daemon did not come up:\n"
        << text(err("bus")) << text(err("peer"));
  }
  ~Side() {
    // The application it started stays on the bus until killed; it is ours too.
    for (const std::string& line : linesOf(text(appSeen), "pid=")) {
      const pid_t pid = static_cast<pid_t>(std::strtol(line.c_str() + 4, nullptr, 10));
      if (pid > 0 && has(line, " said yes ")) ::kill(pid, SIGKILL);
    }
    for (pid_t pid : started) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    mount.reset();
  }
};

// The whole flow, once with each copy named: the account whose copy it is shows its drive's file in
// its file manager, which starts that copy's pelk-finder; its Versions… reaches that copy's
// application, as that account, and Make Online Only's question asked there is answered yes by it
// and frees the file at that account's daemon, which holds its peers to the trust of the account's
// own form (A's own file, the administrator's for B) and enforces it. Meanwhile the other account's
// file manager starts nothing of it, and nothing reaches the other account's daemon or application.
TEST(FileManagerTwoAccounts, VersionsAndMakeOnlineOnlyReachOnlyTheAccountsOwnCopy) {
  if (::geteuid() != 0) GTEST_SKIP() << "two accounts' file managers need root";
  if (!privateEtc().failure.empty()) GTEST_SKIP() << privateEtc().failure;
  Machine m;
  ASSERT_NO_FATAL_FAILURE(m.build());
  // The session bus lets in only an account the password database knows: the two are made known
  // in this test's own /etc alone.
  for (const Account& a : {kA, kB}) {
    const std::string id = std::to_string(a.uid);
    std::ofstream("/etc/passwd", std::ios::app) << "pelk-two-" << a.name << ":x:" << id << ":" << id << "::"
                                                << m.home(a) << ":/usr/sbin/nologin\n";
    std::ofstream("/etc/group", std::ios::app) << "pelk-two-" << a.name << ":x:" << id << ":\n";
  }
  // Each copy whole: its pelk-finder (real), its application and its daemon (the tests' stand-ins).
  const std::string flowHost = m.top.join("lib/fm-host-menu-flow");
  copyAs(PELK_MENU_FLOW, flowHost, 0, 0755);
  for (const auto& [copy, owner] : {std::pair<std::string, uid_t>{m.machineCopy, 0}, {m.ownCopyA, kA.uid}}) {
    copyAs(PELK_APP_WITNESS, copy + "/bin/pelkDrive", owner, 0755);
    copyAs(PELK_DRIVE_PEER, copy + "/bin/pelkos-daemon", owner, 0755);
  }
  auto trustOf = [](const std::string& copy) {
    std::string lines;
    for (const auto& [identifier, program] : {std::pair<const char*, const char*>{"com.omberlux.pelkos", "pelkDrive"},
                                              {"com.omberlux.pelkos.finder", "pelk-finder"},
                                              {"pelkos-daemon", "pelkos-daemon"}})
      lines += pelk::testing::trustLine(identifier, copy + "/bin/" + program) + "\n";
    return lines;
  };
  // A's per-person form, as its copy's install writes it: 0600 in a 0700 folder, A's.
  lay(m.homeA + "/.config", kA.uid, 0700);
  lay(m.homeA + "/.config/pelkDrive", kA.uid, 0700);
  const std::string personsTrust = m.homeA + "/.config/pelkDrive/trust";
  std::ofstream(personsTrust) << trustOf(m.ownCopyA);
  ASSERT_EQ(::chown(personsTrust.c_str(), kA.uid, kA.uid), 0);
  ASSERT_EQ(::chmod(personsTrust.c_str(), 0600), 0);
  for (const Account& a : {kA, kB}) ASSERT_NO_FATAL_FAILURE(m.mountDrive(a, true));

  struct Stage {
    const char* name;
    const Account& runs;    // whose file manager runs the flow
    std::string copy;       // its copy, the one named
    bool administrators;    // the administrator's trust file lists the machine's copy
    const Account& other;   // whose file manager meets the same named program meanwhile
    Expected forOther;
  };
  const std::vector<Stage> stages = {
      {"A's own copy named, A's own trust file", kA, m.ownCopyA, false, kB,
       {Expected::Refused, "", m.homeA + " belongs to uid 61001, not to root or uid 61002"}},
      {"the administrator's copy named and trusted", kB, m.machineCopy, true, kA,
       {Expected::Started, m.machineCopy + "/bin/pelk-finder", ""}},
  };
  for (const Stage& st : stages) {
    SCOPED_TRACE(st.name);
    const std::string program = st.copy + "/bin/pelk-finder";
    ASSERT_NO_FATAL_FAILURE(name(program));
    ::unlink(kAdministratorsTrust.c_str());
    if (st.administrators) {
      std::ofstream(kAdministratorsTrust) << trustOf(m.machineCopy);
      ASSERT_EQ(::chmod(kAdministratorsTrust.c_str(), 0644), 0);
    }
    Side runs(m, st.runs, st.copy);
    Side other(m, st.other, st.other.uid == kA.uid ? m.ownCopyA : m.machineCopy);
    ASSERT_NO_FATAL_FAILURE(runs.start());
    ASSERT_NO_FATAL_FAILURE(other.start());

    const std::string uri = "file://" + m.driveLink(st.runs) + "/Report.pdf";
    const pid_t host = pelk::testing::spawn_program(
        {flowHost, m.module, std::to_string(st.runs.uid), uri, runs.release}, runs.env(), runs.out, runs.err("files"));
    ASSERT_GT(host, 0);
    // The other account's file manager meets its first file meanwhile.
    const std::string saidByOther = firstFile(m, st.other);
    // The free reaching the account's daemon is the flow's end; the file manager then closes.
    const bool freed = pelk::testing::eventually([&] { return has(text(runs.peerRecord), "\npin 2 0\n"); });
    // What the daemon saw up to then, while the program asking was alive to be looked at: once the
    // file manager closes, a request in flight may come from a process already gone.
    const std::string peer = text(runs.peerRecord);
    std::ofstream(runs.release).flush();
    int status = -1;
    const bool closed = pelk::testing::eventually([&] { return ::waitpid(host, &status, WNOHANG) == host; });
    EXPECT_TRUE(closed) << "the file manager did not close";
    if (!closed) {
      ::kill(host, SIGKILL);
      ::waitpid(host, &status, 0);
    }
    const std::string said = text(runs.err("files"));
    const std::string app = text(runs.appSeen);
    SCOPED_TRACE("the file manager of " + std::string(st.runs.name) + " said:\n" + said + "\nits daemon saw:\n" +
                 peer + "\nits application saw:\n" + app);
    EXPECT_TRUE(freed) << "Make Online Only's yes did not free the file at the account's daemon";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a step of the file manager failed";
    EXPECT_TRUE(has(said, "log: started " + program + " (")) << "step: the module starts the account's copy";
    EXPECT_TRUE(has(said, "step: chose Versions\u2026\n")) << "step: Versions… offered";
    EXPECT_TRUE(has(said, "step: chose Make Online Only\n")) << "step: Make Online Only offered";
    // The daemon holds its peers to the account's trust and enforces it; every request came from
    // the account's own pelk-finder.
    EXPECT_TRUE(has(peer, " enforcing 1\n")) << "step: the account's daemon enforces its trust";
    const auto requests = linesOf(peer, "op ");
    EXPECT_FALSE(requests.empty()) << "step: pelk-finder asks the account's daemon";
    for (const std::string& r : requests) EXPECT_TRUE(has(r + "\n", " from " + program + "\n")) << r;
    EXPECT_FALSE(has(peer, "refused")) << "step: no peer refused";
    // The application of the account's own copy got both links, running as the account.
    const std::string appAs = "uid=" + std::to_string(st.runs.uid) + " exe=" + st.copy + "/bin/pelkDrive link=";
    EXPECT_TRUE(has(app, appAs + "pelkdrive://versions?")) << "step: Versions… reaches the account's own copy";
    EXPECT_TRUE(has(app, "drive=" + pelk::platform::drive_socket_name(kDrive) + "&path=%2FReport.pdf"))
        << "step: Versions… names the file";
    EXPECT_TRUE(has(app, appAs + "pelkdrive://confirm-online-only?")) << "step: Make Online Only asks the account's own copy";
    EXPECT_TRUE(has(app, " said yes to ")) << "step: the application says yes";
    EXPECT_EQ(linesOf(app, "pid=").size(), 3u) << "step: each link opened once (two links and the yes)";

    // Nothing of this flow reached the other account.
    check(m, saidByOther, st.other, st.forOther);
    // The other account's daemon is asked only by what that account's own file manager started.
    // (A program it started and this test ended may be gone before the daemon looked at it.)
    for (const std::string& r : linesOf(text(other.peerRecord), "op ")) {
      EXPECT_EQ(st.forOther.kind, Expected::Started) << "the other account's daemon was asked: " << r;
      EXPECT_TRUE(has(r + "\n", " from " + st.forOther.program + "\n") || has(r, " from (unreadable)")) << r;
    }
    EXPECT_EQ(::access(other.appSeen.c_str(), F_OK), -1) << "the other account's application was started";
  }
  ::unlink(kAdministratorsTrust.c_str());
}

}  // namespace
