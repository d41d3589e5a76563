// The supervisor and the person's session: its watch of the session's socket on a clock the test
// moves, and the built pelkos-supervisor as a person's logout leaves it (the runtime folder removed,
// processes left running): it stops its agents and itself, and a later session's first start ends
// what the ended one left before it starts its own, so one set of agents runs.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "testing/child_program.h"
#include "testing/eventually.h"
#include "testing/supervisor_pid.h"
#include "testing/temp_dir.h"
#include "tools/pelkos-supervisor/agent_records.h"
#include "tools/pelkos-supervisor/session_watch.h"

namespace pelk::supervisor {
namespace {

TEST(SessionWatch, LooksOnItsClockAndEndsWhenTheSocketIsGoneOrReplaced) {
  enum class Change { none, removed, replaced };
  struct Case {
    const char* what;
    Change change;
    bool ended;
  };
  const Case cases[] = {
      {"the socket stays", Change::none, false},
      {"the runtime folder went", Change::removed, true},
      {"a later session's socket stands at the path", Change::replaced, true},
  };
  for (const Case& c : cases) {
    pelk::testing::TempDir runtime("session-watch");
    const std::string socket = runtime.write("supervisor.sock", "");
    auto bound = identityOf(socket);
    ASSERT_TRUE(bound) << c.what;
    int64_t now = 0;
    SessionWatch watch(socket, *bound, [&] { return now; });
    if (c.change == Change::removed) {
      ASSERT_EQ(::unlink(socket.c_str()), 0);
    }
    if (c.change == Change::replaced) {
      // Made beside the old one and renamed over it, so it cannot be given the old one's inode.
      ASSERT_EQ(::rename(runtime.write("next.sock", "").c_str(), socket.c_str()), 0);
    }
    EXPECT_FALSE(watch.ended()) << c.what << ": looked before its period";
    EXPECT_EQ(watch.nextDue(), SessionWatch::kPeriodNanos);
    now = SessionWatch::kPeriodNanos;
    EXPECT_EQ(watch.ended(), c.ended) << c.what;
    EXPECT_EQ(watch.stillOurs(), !c.ended) << c.what;
    EXPECT_EQ(watch.nextDue(), 2 * SessionWatch::kPeriodNanos) << c.what;
  }
}

bool runs(pid_t pid) { return pid > 0 && processStarted(pid).has_value(); }

// The live processes of this user whose command line is exactly `argv`.
std::vector<pid_t> processesRunning(const std::vector<std::string>& argv) {
  std::string wanted;
  for (const auto& a : argv) wanted += a + '\0';
  std::vector<pid_t> out;
  DIR* proc = ::opendir("/proc");
  while (dirent* e = proc ? ::readdir(proc) : nullptr) {
    const pid_t pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    auto line = platform::read_file("/proc/" + std::string(e->d_name) + "/cmdline");
    if (line && *line == wanted && runs(pid)) out.push_back(pid);
  }
  if (proc) ::closedir(proc);
  return out;
}

// A person's home and runtime folder, and two agents under the built supervisor that run programs
// no other test runs (sleeps as long as this test's pid), so the test can count them.
class PersonSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    for (const auto& [name, argv] :
         {std::pair{"pelkos-daemon.service", daemon}, std::pair{"pelkos-smb.service", smb}}) {
      units.write(name, "[Service]\nExecStart=" + argv[0] + " " + argv[1] +
                            "\nRestart=on-failure\nRestartPreventExitStatus=78\nRestartSec=1\n");
    }
  }
  void TearDown() override {
    // Whatever a failed case left: every process the records name, supervisors first.
    for (const AgentRecord& r : records().living())
      if (r.what == kSupervisorRecord) ::kill(r.pid, SIGTERM);
    pelk::testing::eventually([&] {
      for (const AgentRecord& r : records().living())
        if (r.what == kSupervisorRecord) return false;
      return true;
    });
    for (const AgentRecord& r : records().living()) ::kill(r.pid, SIGKILL);
    for (const auto& argv : {daemon, smb})
      for (pid_t pid : processesRunning(argv)) ::kill(pid, SIGKILL);
  }

  int supervisor(const std::vector<std::string>& verb) {
    std::vector<std::string> argv{PELK_SUPERVISOR_PROGRAM};
    argv.insert(argv.end(), verb.begin(), verb.end());
    return pelk::testing::run_program(
        argv, {"XDG_RUNTIME_DIR=" + runtime, "HOME=" + home.path(), "XDG_STATE_HOME=" + home.join("state")});
  }
  // Logs in: both agents registered and started, as the application's registration does.
  void logIn() {
    for (const char* name : {"pelkos-daemon.service", "pelkos-smb.service"})
      ASSERT_EQ(supervisor({"enable", "--now", units.join(name)}), 0) << name;
  }
  // Logs out as logind does by default: the runtime folder goes, the processes stay.
  void logOut() { ASSERT_TRUE(pelk::testing::run_command("rm -rf '" + runtime + "'").ok()); }

  pid_t supervisorPid() const { return pelk::testing::supervisorPid(runtime); }
  AgentRecords records() const { return AgentRecords(home.join("state/pelkDrive/agents"), "", {}); }

  pelk::testing::TempDir home{"person"};
  pelk::testing::TempDir units{"units"};
  const std::string runtime = home.join("run");
  const std::vector<std::string> daemon{"/bin/sleep", std::to_string(::getpid()) + "1"};
  const std::vector<std::string> smb{"/bin/sleep", std::to_string(::getpid()) + "2"};
};

TEST_F(PersonSession, TheSupervisorStopsItsAgentsAndItselfWhenItsRuntimeFolderGoes) {
  logIn();
  const pid_t server = supervisorPid();
  ASSERT_TRUE(runs(server));
  ASSERT_EQ(processesRunning(daemon).size(), 1u);
  ASSERT_EQ(processesRunning(smb).size(), 1u);
  logOut();
  EXPECT_TRUE(pelk::testing::eventually([&] {
    return !runs(server) && processesRunning(daemon).empty() && processesRunning(smb).empty();
  })) << "still running: supervisor " << runs(server) << ", daemon " << processesRunning(daemon).size()
      << ", smb " << processesRunning(smb).size();
  EXPECT_TRUE(records().living().empty());
}

// The next session's first start finds no supervisor in its new runtime folder. Whether the ended
// session's supervisor still runs (it has not looked yet) or was killed and left its agents
// orphaned, the new one ends them before it starts its own: one daemon and one SMB server run,
// the new supervisor's.
TEST_F(PersonSession, ASecondStartAfterALogoutEndsWithOneDaemonAndOneSmbServer) {
  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "the ended session's supervisor was killed" : "the ended session's supervisor still runs");
    logIn();
    const pid_t old_server = supervisorPid();
    const std::vector<pid_t> old_daemon = processesRunning(daemon);
    const std::vector<pid_t> old_smb = processesRunning(smb);
    ASSERT_EQ(old_daemon.size(), 1u);
    ASSERT_EQ(old_smb.size(), 1u);
    if (killed) {
      ::kill(old_server, SIGKILL);
      ASSERT_TRUE(pelk::testing::eventually([&] { return !runs(old_server); }));
    }
    logOut();
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);  // the next login's runtime folder
    logIn();
    const pid_t server = supervisorPid();
    EXPECT_NE(server, old_server);
    EXPECT_FALSE(runs(old_server));
    EXPECT_EQ(processesRunning(daemon).size(), 1u);
    EXPECT_EQ(processesRunning(smb).size(), 1u);
    EXPECT_FALSE(runs(old_daemon[0]));
    EXPECT_FALSE(runs(old_smb[0]));
    ::kill(server, SIGTERM);
    ASSERT_TRUE(pelk::testing::eventually([&] { return !runs(server); }));
    EXPECT_TRUE(processesRunning(daemon).empty());
    EXPECT_TRUE(processesRunning(smb).empty());
  }
}

}  // namespace
}  // namespace pelk::supervisor
