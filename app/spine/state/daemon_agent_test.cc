// The agent model's registration against the real supervisor running the built pelkos-daemon and
// pelkos-smb, in a home and a runtime folder of the test's: both running, one enabled from a copy
// whose unit file has gone, one that cannot start, one without a unit file, one whose register
// fails.

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/spine/agents/agent_control.h"
#include "app/spine/agents/testing/supervisor_pid.h"
#include "app/spine/state/daemon_agent.h"
#include "platform/desktop/testing/log_capture.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

namespace pelk::spine {
namespace {

using desktop::testing::LogCapture;
using pelk::testing::eventually;
using pelk::testing::TempDir;

const std::string D = kDaemonAgent;
const std::string S = kSmbAgent;

// A loopback port nothing listens on now, for this test's SMB server.
int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// The program a unit's main process runs; empty when it runs none.
std::string programOf(const std::string& unit) {
  auto pid = runForOutput(PELK_SUPERVISOR_PROGRAM, {"show", "-p", "MainPID", "--value", unit});
  char exe[4096];
  const ssize_t n =
      pid ? ::readlink(("/proc/" + std::to_string(std::atoi(pid->c_str())) + "/exe").c_str(), exe, sizeof exe) : -1;
  return n > 0 ? std::string(exe, size_t(n)) : "";
}

class AgentModel : public ::testing::Test {
 protected:
  TempDir runtime{"agent-model-rt"};
  TempDir home{"agent-model-home"};
  TempDir units{"agent-model-units"};
  const int port = freePort();

  void SetUp() override {
    // The supervisor's client and server read it; this test program starts no threads before.
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    home.write("drives/.keep", "");
  }
  void TearDown() override {
    // The supervisor ends its agents as it stops.
    const std::string socket = runtime.path() + "/pelkDrive/supervisor.sock";
    if (pid_t pid = testing::supervisorPid(runtime.path()); pid > 0) {
      ::kill(pid, SIGTERM);
      EXPECT_TRUE(eventually([&] { return ::access(socket.c_str(), F_OK) != 0; }));
    }
  }

  AgentManager manager() const { return AgentManager{PELK_SUPERVISOR_PROGRAM, {}, units.path()}; }

  // A unit as the install writes it, running `program` in the test's home.
  std::string unitText(const std::string& program, const std::string& restart = "on-failure") const {
    return "[Unit]\nStartLimitIntervalSec=10\nStartLimitBurst=5\n[Service]\nExecStart=" + program +
           "\nEnvironment=HOME=" + home.path() + " XDG_DATA_HOME=" + home.path() + "/.local/share PELKOS_DRIVES_DIR=" +
           home.join("drives") + " PELK_SMB_PORT=" + std::to_string(port) + "\nRestart=" + restart +
           "\nRestartSec=1\n";
  }
  void writeUnits(const TempDir& folder, bool smb = true) const {
    folder.write("pelkos-daemon.service", unitText(PELKOS_DAEMON_PATH));
    if (smb) folder.write("pelkos-smb.service", unitText(PELKOS_SMB_PATH));
  }
};

TEST_F(AgentModel, BothRunningSayRunning) {
  writeUnits(units);
  LogCapture log;
  DaemonAgent agent(manager());
  EXPECT_EQ(agent.status(), "Connecting\u2026");
  EXPECT_EQ(agent.detail(), "not asked yet");
  agent.registerAgents();
  const std::string detail = D + ": running under systemd; " + S + ": running under systemd";
  EXPECT_EQ(agent.detail(), detail);
  EXPECT_EQ(agent.status(), "Running");
  EXPECT_EQ(log.matching(detail).size(), 1u);
  EXPECT_TRUE(log.matching("re-registering").empty());
  // They are the real programs: the daemon serves its fleet socket, and both keep running.
  EXPECT_TRUE(eventually([&] { return ::access(home.join(".local/share/pelkDrive/group/pelkos.sock").c_str(), F_OK) == 0; }));
  EXPECT_EQ(programOf("pelkos-daemon.service"), PELKOS_DAEMON_PATH);
  EXPECT_EQ(programOf("pelkos-smb.service"), PELKOS_SMB_PATH);
  // A second pass finds them running and repairs nothing.
  agent.registerAgents();
  EXPECT_EQ(agent.status(), "Running");
  EXPECT_TRUE(log.matching("re-registering").empty());
}

TEST_F(AgentModel, AnAgentEnabledFromACopyThatMovedIsRegisteredFromThisOne) {
  writeUnits(units);
  {
    TempDir old_copy("agent-model-old");
    writeUnits(old_copy, false);
    ASSERT_EQ(registerAgent(AgentManager{PELK_SUPERVISOR_PROGRAM, {}, old_copy.path()}, D).status, 0);
  }  // the old copy's unit file is gone with it
  ASSERT_EQ(handleStatus(manager(), D), HandleStatus::enabled);
  ASSERT_EQ(agentVerdict(manager(), D), AgentVerdict::notLoaded());
  LogCapture log;
  DaemonAgent agent(manager());
  agent.registerAgents();
  EXPECT_EQ(log.matching(D + " enabled but not loaded; re-registering from this bundle").size(), 1u);
  EXPECT_EQ(agent.detail(), D + ": running under systemd; " + S + ": running under systemd");
  EXPECT_EQ(agent.status(), "Running");
  auto file = runForOutput(PELK_SUPERVISOR_PROGRAM, {"show", "-p", "FragmentPath", "--value", "pelkos-daemon.service"});
  EXPECT_EQ(file.value_or("?"), units.join("pelkos-daemon.service"));
}

TEST_F(AgentModel, AProgramThatCannotStartIsRepairedOnceThenReported) {
  units.write("pelkos-daemon.service", unitText(home.join("no-such-program")));
  units.write("pelkos-smb.service", unitText(PELKOS_SMB_PATH));
  LogCapture log;
  DaemonAgent agent(manager());
  agent.registerAgents();
  EXPECT_EQ(log.matching("error: " + D +
                         " is loaded but launchd will not start it (state = spawn failed); booting it out and "
                         "re-registering from this bundle")
                .size(),
            1u);
  EXPECT_EQ(log.matching("error: " + D +
                         " is still not startable after the automatic repair (state = spawn failed); this Mac needs "
                         "the Login Items toggle")
                .size(),
            1u);
  EXPECT_EQ(agent.detail(), D +
                                ": registered but systemd will not start it even after re-registering (state = spawn "
                                "failed); " +
                                S + ": running under systemd");
  EXPECT_EQ(agent.status(),
            "Couldn't restart pelkDrive's helpers. Turn pelkDrive off, then on again, in Settings \u203a Startup "
            "Applications.");
}

TEST_F(AgentModel, AMissingUnitFileAndAFailedRegisterEachHaveTheirLine) {
  units.write("pelkos-smb.service", unitText(PELKOS_SMB_PATH, "sometimes"));
  DaemonAgent agent(manager());
  agent.registerAgents();
  EXPECT_EQ(agent.detail(), D + ": agent plist not found in bundle; " + S +
                                ": register failed: pelkos-smb.service line 7: Restart=sometimes is not one the supervisor runs");
  EXPECT_EQ(agent.status(), "Not connected");
}

}  // namespace
}  // namespace pelk::spine
