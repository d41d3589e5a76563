// The take-over of the agents: which program a unit runs and the unit a copy writes for itself,
// one take-over over a scripted manager for each way an agent can stand, and a copy that moved
// taking its agents back from the place it left, through the real supervisor.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/agents/agent_takeover.h"
#include "app/spine/agents/agent_units.h"
#include "app/spine/agents/testing/supervisor_pid.h"
#include "platform/desktop/testing/log_capture.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

namespace pelk::spine {
namespace {

using desktop::ProcessOutcome;
using desktop::testing::LogCapture;
using pelk::testing::eventually;
using pelk::testing::TempDir;

constexpr const char* D = kDaemonAgent;
constexpr const char* S = kSmbAgent;

TEST(AgentUnits, TheProgramOfAUnitAndTheUnitNamingACopy) {
  struct Case {
    const char* what;
    std::string unit;
    std::optional<std::string> program;
    std::string named;  // the unit naming the programs in /opt/pelkDrive/bin
  };
  // Only the folder of the program changes. "/a/bin/pelkos-smb --agent 1" keeps its file name and
  // arguments and becomes "/opt/pelkDrive/bin/pelkos-smb --agent 1"; marks, spaces, other lines
  // and a missing final line break stay as they were. A unit without a program comes back
  // unchanged.
  const Case cases[] = {
      {"a plain unit", "[Service]\nExecStart=/usr/local/bin/pelkos-daemon\nRestart=on-failure\n",
       "/usr/local/bin/pelkos-daemon", "[Service]\nExecStart=/opt/pelkDrive/bin/pelkos-daemon\nRestart=on-failure\n"},
      {"arguments kept", "ExecStart=/a/bin/pelkos-smb --agent 1\n", "/a/bin/pelkos-smb",
       "ExecStart=/opt/pelkDrive/bin/pelkos-smb --agent 1\n"},
      {"systemd's marks and spaces", "  ExecStart= -/a/bin/x\n", "/a/bin/x", "  ExecStart= -/opt/pelkDrive/bin/x\n"},
      {"the last line without its line break", "[Unit]\nExecStart=/a/b", "/a/b", "[Unit]\nExecStart=/opt/pelkDrive/bin/b"},
      {"a line that only mentions it", "Description=ExecStart=/x\n", std::nullopt, "Description=ExecStart=/x\n"},
      {"no program", "ExecStart=\n", std::nullopt, "ExecStart=\n"},
      {"no unit at all", "", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unitProgram(c.unit), c.program) << c.what;
    EXPECT_EQ(unitNamingCopy(c.unit, "/opt/pelkDrive/bin"), c.named) << c.what;
  }
}

// These stand in for the token check and ignore what they are given, so the tests can pass {} as
// the token and still choose the answer.
bool genuine(Safeguard::Action, Bits128, Bits128) { return true; }
bool forged(Safeguard::Action, Bits128, Bits128) { return false; }

// One agent as the scripted manager keeps it: the program its registered unit runs and this
// copy's; a successful enable registers this copy's.
struct Scripted {
  // Empty optional and empty string are different standings. Nullopt means not registered, so
  // enable alone is expected; "" means registered with a program that can't be read, so the old
  // unit has to be disabled first.
  std::optional<std::string> registered;
  // Nullopt means this copy brings no unit for the agent, and then neither verb may run.
  std::optional<std::string> ours = "/opt/pelkDrive/bin/prog";
  ProcessOutcome enable{0, ""};
  ProcessOutcome disable{0, ""};
};

struct Manager {
  std::map<std::string, Scripted> agents;
  std::vector<std::string> calls;

  // The order follows the fields of TakeOverVerbs: the registered program, this copy's program,
  // enable, disable. The first two only answer questions and are not recorded, so calls lists just
  // the steps that change something. The lambdas hold this, so the manager must outlive them.
  TakeOverVerbs verbs() {
    return {
        [this](const std::string& l) { return agents[l].registered; },
        [this](const std::string& l) { return agents[l].ours; },
        [this](const std::string& l) {
          calls.push_back("enable " + l);
          // After a successful enable the registered program is this copy's, so asking again gives
          // the new one. A failed enable leaves the agent as disable left it.
          if (agents[l].enable.status == 0) agents[l].registered = agents[l].ours;
          return agents[l].enable;
        },
        [this](const std::string& l) {
          calls.push_back("disable " + l);
          // A failed disable keeps the old program registered, which is the standing in which the
          // new unit must not be tried.
          if (agents[l].disable.status == 0) agents[l].registered.reset();
          return agents[l].disable;
        },
    };
  }
};

TEST(AgentTakeOver, EachStandingOfAnAgentEndsInItsSteps) {
  const std::string d = D;
  const std::string ours = "/opt/pelkDrive/bin/prog";
  struct Case {
    const char* what;
    Scripted daemon;
    std::vector<std::string> calls;
    std::string line;
    bool failed;
  };
  // The standing follows from comparing the two programs. "/home/p/.local/opt/pelkDrive/bin/prog"
  // differs from "/opt/pelkDrive/bin/prog", so disable and enable run in that order; equal paths
  // run nothing. A tool failure is told in its own words, or as "exited 1" when it gave none.
  const Case cases[] = {
      {"its unit names this copy: nothing runs", {ours}, {}, d + ": already runs this copy", false},
      {"its unit names another installed copy: rewritten and restarted",
       {"/home/p/.local/opt/pelkDrive/bin/prog"},
       {"disable " + d, "enable " + d},
       d + ": taken over, now runs " + ours,
       false},
      {"its unit's file went with a copy that moved", {""}, {"disable " + d, "enable " + d},
       d + ": taken over, now runs " + ours, false},
      {"not registered at all: registered", {std::nullopt}, {"enable " + d}, d + ": registered, runs " + ours, false},
      {"this copy has no unit for it: left as it is", {"/x/prog", std::nullopt}, {},
       d + ": this copy has no unit for it", true},
      {"the old unit will not go: the new one is not tried",
       {"/x/prog", ours, {0, ""}, {1, "Unit pelkos-daemon.service not loaded."}},
       {"disable " + d},
       d + ": take-over failed: Unit pelkos-daemon.service not loaded.",
       true},
      {"this copy's unit will not register", {"/x/prog", ours, {1, ""}}, {"disable " + d, "enable " + d},
       d + ": take-over failed: exited 1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Manager m;
    m.agents[D] = c.daemon;
    // The second agent already runs this copy, so it adds no calls. Its line must appear in every
    // case, which shows that a failure of the first agent doesn't end the pass.
    m.agents[S] = Scripted{ours};
    LogCapture log;
    const AgentTakeOver out =
        takeOverAgents({D, S}, m.verbs(), Safeguard::Action::reconnectIdle, genuine, {}, desktop::appLogger("host"));
    EXPECT_FALSE(out.refused);
    EXPECT_EQ(m.calls, c.calls);
    // This one is an ASSERT because the next lines index into the list.
    ASSERT_EQ(out.lines.size(), 2u);
    EXPECT_EQ(out.lines[0], c.line);
    EXPECT_EQ(out.lines[1], std::string(S) + ": already runs this copy");
    // A missing unit counts as a failure too, although no verb ran for it.
    EXPECT_EQ(out.failed, c.failed);
    // Said once whenever another copy's unit is let go.
    const bool letGo = !c.calls.empty() && c.calls[0] == "disable " + d;
    EXPECT_EQ(log.matching("taking " + d + " over from").size(), letGo ? 1u : 0u);
  }
}

TEST(AgentTakeOver, AForgedTokenRunsNothing) {
  Manager m;
  // With a genuine token this agent would be disabled and enabled, since its program is not this
  // copy's. The empty calls below therefore come from the refusal.
  m.agents[D] = Scripted{"/x/prog"};
  const AgentTakeOver out =
      takeOverAgents({D}, m.verbs(), Safeguard::Action::reconnectIdle, forged, {}, desktop::appLogger("host"));
  EXPECT_TRUE(out.refused);
  EXPECT_TRUE(out.lines.empty());
  EXPECT_TRUE(m.calls.empty());
}

// A copy: its bin holding the daemon's stand-in program and its share/systemd/user holding the
// unit the install wrote, which names the prefix it was installed into.
void makeCopy(const std::string& copy) {
  std::filesystem::create_directories(copy + "/bin");
  std::filesystem::create_directories(copy + "/share/systemd/user");
  const std::string program = copy + "/bin/pelkos-daemon";
  // The ASSERT after this returns from makeCopy only, not from the test that called it.
  FILE* f = std::fopen(program.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // With exec the shell is replaced by sleep, so the process the supervisor started is the
  // long-running one itself and no child is left behind when it is ended.
  std::fputs("#!/bin/sh\nexec sleep 1000\n", f);
  std::fclose(f);
  ::chmod(program.c_str(), 0755);
  f = std::fopen((copy + "/share/systemd/user/pelkos-daemon.service").c_str(), "w");
  ASSERT_NE(f, nullptr);
  // The program named here lies outside the copy on purpose. Finding the copy's own path
  // registered later proves that the unit was rewritten and not just copied.
  std::fputs("[Service]\nExecStart=/usr/local/bin/pelkos-daemon\nRestart=on-failure\nRestartSec=100ms\n", f);
  std::fclose(f);
}

// Runs the real supervisor in temporary folders. XDG_RUNTIME_DIR points it at a runtime folder of
// this test's own, and TearDown ends it before that folder is removed.
class SupervisedTakeOver : public ::testing::Test {
 protected:
  TempDir runtime{"takeover"};
  TempDir home{"takeover-home"};
  // Registered units are written outside both places the copy lives in, so they survive the move.
  // It is built from home, which must stay declared above it.
  const std::string written = home.join("agents");

  // Two managers made here share the tool and the folder of written units and differ only in the
  // copy's own folders, so the second sees what the first registered.
  AgentManager copyAt(const std::string& copy) {
    return {PELK_SUPERVISOR_PROGRAM, {}, written, copy + "/share/systemd/user", copy + "/bin"};
  }
  pid_t mainPid(const AgentManager& m) {
    auto out = runForOutput(m.tool, {"show", "-p", "MainPID", "--value", "pelkos-daemon.service"});
    // Gives -1 when the tool brought no output and 0 when the output is not a number, so a test
    // for above 0 rules out both.
    return out ? std::atoi(out->c_str()) : -1;
  }
  void SetUp() override { ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1); }
  void TearDown() override {
    const std::string socket = runtime.path() + "/pelkDrive/supervisor.sock";
    // The check matters because kill with 0 or a negative pid signals whole process groups.
    if (pid_t pid = testing::supervisorPid(runtime.path()); pid > 0) {
      ::kill(pid, SIGTERM);
      // The supervisor ends in its own time, so the vanishing of its socket is waited for.
      EXPECT_TRUE(eventually([&] { return ::access(socket.c_str(), F_OK) != 0; }));
    }
  }
};

TEST_F(SupervisedTakeOver, ACopyThatMovedRunsItsOwnProgramsAgain) {
  const std::string before = home.join("Downloads/pelkDrive");
  const std::string after = home.join(".local/opt/pelkDrive");
  makeCopy(before);
  const AgentManager old_place = copyAt(before);
  // Registering writes a unit naming the running copy, not the prefix the install named.
  ASSERT_EQ(registerAgent(old_place, D).status, 0);
  EXPECT_EQ(registeredProgram(old_place, D), before + "/bin/pelkos-daemon");
  EXPECT_EQ(agentVerdict(old_place, D), AgentVerdict::running());
  const pid_t first = mainPid(old_place);
  ASSERT_GT(first, 0);

  // The move offer moves the copy; its agent still runs the program of the place it left.
  std::filesystem::create_directories(home.join(".local/opt"));
  // The new parent folder must exist before the rename. The running process is untouched by it;
  // only the path in its unit goes stale.
  std::filesystem::rename(before, after);
  const AgentManager moved = copyAt(after);
  // The copy's own program follows the new folder while the registered one still names the old.
  // This difference is what the take-over acts on.
  EXPECT_EQ(copyProgram(moved, D), after + "/bin/pelkos-daemon");
  EXPECT_EQ(registeredProgram(moved, D), before + "/bin/pelkos-daemon");

  LogCapture log;
  const AgentTakeOver out = takeOverAgents({D}, TakeOverVerbs::through(moved), Safeguard::Action::reconnectIdle,
                                           genuine, {}, desktop::appLogger("host"));
  EXPECT_FALSE(out.failed);
  EXPECT_EQ(out.lines, (std::vector<std::string>{std::string(D) + ": taken over, now runs " + after + "/bin/pelkos-daemon"}));
  EXPECT_EQ(registeredProgram(moved, D), after + "/bin/pelkos-daemon");
  EXPECT_EQ(agentVerdict(moved, D), AgentVerdict::running());
  // A new pid shows that the agent was really restarted, not just given a new unit while the old
  // process ran on.
  EXPECT_NE(mainPid(moved), first);
  EXPECT_EQ(log.matching("taking " + std::string(D) + " over from " + before + "/bin/pelkos-daemon to this copy").size(), 1u);

  // Asked again, it has nothing to do.
  const AgentTakeOver again = takeOverAgents({D}, TakeOverVerbs::through(moved), Safeguard::Action::reconnectIdle,
                                             genuine, {}, desktop::appLogger("host"));
  EXPECT_EQ(again.lines, (std::vector<std::string>{std::string(D) + ": already runs this copy"}));
  EXPECT_EQ(unregisterAgent(moved, D).status, 0);
}

}  // namespace
}  // namespace pelk::spine
