/*
 * Tests the agent code at three depths: judgeShow on fixed text, the installed units on a
 * supervisor object with a fake clock and fake children, and whole supervisor processes started in
 * temporary folders. The process tests share a pattern: write a unit, register it, wait for a
 * state through the supervisor's own show output, then compare the verdict. Waiting is by polling,
 * because starts, exits and restarts happen in other processes. The last test adds the token check
 * in front of a restart and watches process ids to see whether anything ran.
 */
#include <signal.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/spine/agents/agent_control.h"
#include "app/spine/agents/agent_units.h"
#include "app/spine/agents/agent_verdict.h"
#include "platform/agent_exit.h"
#include "app/spine/tokens/in_process_notices.h"
#include "platform/desktop/testing/log_capture.h"
#include "platform/files.h"
#include "testing/child_program.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"
#include "tools/pelkos-supervisor/supervisor.h"
#include "tools/pelkos-supervisor/unit_file.h"
#include "app/spine/agents/testing/supervisor_pid.h"

namespace pelk::spine {
namespace {

using desktop::testing::LogCapture;
using pelk::testing::eventually;
using pelk::testing::TempDir;

// The table pins the order of judgeShow's tests as much as its words. A leftover 78 loses to a
// running SubState, a masked unit is not loaded even though its SubState says running, and
// activating or deactivating without a reason counts as running.
TEST(JudgeShow, RecordedOutputs) {
  struct Case {
    std::optional<std::string> show;
    AgentVerdict verdict;
  };
  const Case cases[] = {
      {std::nullopt, AgentVerdict::notLoaded()},
      {"LoadState=not-found\nActiveState=inactive\nSubState=dead\nResult=success\nExecMainStatus=0\n",
       AgentVerdict::notLoaded()},
      {"LoadState=loaded\nActiveState=active\nSubState=running\nResult=success\nExecMainStatus=0\n",
       AgentVerdict::running()},
      // Running wins over an exit code of 78 left from an earlier run.
      {"LoadState=loaded\nActiveState=active\nSubState=running\nResult=exit-code\nExecMainStatus=78\n",
       AgentVerdict::running()},
      {"LoadState=loaded\nActiveState=failed\nSubState=failed\nResult=start-limit-hit\nExecMainStatus=78\n",
       AgentVerdict::stuck("Result = start-limit-hit, last exit code = 78")},
      {"LoadState=loaded\nActiveState=failed\nSubState=failed\nResult=start-limit-hit\nExecMainStatus=203\n",
       AgentVerdict::stuck("Result = start-limit-hit, state = spawn failed")},
      {"LoadState=loaded\nActiveState=failed\nSubState=failed\nResult=exit-code\nExecMainStatus=78\n",
       AgentVerdict::stuck("last exit code = 78")},
      {"LoadState=loaded\nActiveState=activating\nSubState=auto-restart\nResult=exit-code\nExecMainStatus=1\n",
       AgentVerdict::running()},
      // Stopped from outside, or ended by a signal and given up on: down, with nothing to come back.
      {"LoadState=loaded\nActiveState=inactive\nSubState=dead\nResult=success\nExecMainStatus=0\n",
       AgentVerdict::stuck("state = not running")},
      {"LoadState=loaded\nActiveState=failed\nSubState=failed\nResult=signal\nExecMainStatus=15\n",
       AgentVerdict::stuck("state = not running")},
      {"LoadState=loaded\nActiveState=deactivating\nSubState=stop-sigterm\nResult=success\nExecMainStatus=0\n",
       AgentVerdict::running()},
      // The first of two lines with one key counts.
      {"LoadState=loaded\nSubState=running\nSubState=failed\nExecMainStatus=78\n", AgentVerdict::running()},
      {"LoadState=masked\nSubState=running\n", AgentVerdict::notLoaded()},
  };
  // The input is streamed after the comparison so that a failing row can be told from the others.
  for (const auto& c : cases) EXPECT_EQ(judgeShow(c.show), c.verdict) << c.show.value_or("(no output)");
}

// The installed units under the supervisor's own bookkeeping, on a clock the test moves: an agent
// comes back after every end (a SIGTERM from outside and an exit 0 among them) but the exit status
// of a start-up failure no restart can mend, which leaves it down and reads as stuck.
TEST(AgentUnits, TheInstalledUnitsBringBackEveryEndButTheNoRestartStatus) {
  // Stands in for real processes: nothing is forked, and the number of starts is the evidence the
  // test reads.
  struct Children : supervisor::Children {
    int starts = 0;
    // The first start returns 100 and the next 101, which is why the test reports the end of child
    // 100.
    std::optional<pid_t> start(const supervisor::UnitSpec&, std::string&) override { return 100 + starts++; }
    int stop(pid_t) override { return SIGTERM; }
  };
  struct Case {
    int wait_status;
    bool back;
  };
  // These are raw wait statuses as Linux encodes them: a bare signal number means killed by that
  // signal, and an exit code sits one byte higher. Exit 1 is 1 << 8, or 256, and exit 78 is 78 <<
  // 8, or 19968.
  const Case cases[] = {{SIGTERM, true},  {0, true},       {1 << 8, true},
                        {SIGKILL, true},  {SIGSEGV, true}, {platform::kNoRestartExitStatus << 8, false}};
  for (const char* name : {"pelkos-daemon.service", "pelkos-smb.service"}) {
    const std::string file = std::string(PELK_UNIT_FOLDER) + "/" + name;
    for (const auto& c : cases) {
      Children children;
      int64_t now = 0;
      // The clock is captured by reference, so adding to `now` later moves the supervisor's time
      // without any sleeping.
      supervisor::Supervisor sv(children, [&] { return now; });
      ASSERT_EQ(sv.command({"enable", "--now", file}).status, 0) << name;
      sv.childExited(100, c.wait_status);
      // Time has to pass before the tick, or a restart held back by the unit's delay would not yet
      // be due.
      now += 60'000'000'000;
      sv.tick();
      // The count is needed beside the verdict: judgeShow also answers running for a unit that
      // merely waits to restart, so only a second start shows that the agent came back.
      EXPECT_EQ(children.starts, c.back ? 2 : 1) << name << " after wait status " << c.wait_status;
      const supervisor::Reply shown =
          sv.command({"show", "-p", "LoadState,ActiveState,SubState,Result,ExecMainStatus", name});
      // For the status that is not restarted, a single end is enough to read as stuck; the start
      // limit plays no part, so the reason holds the exit code alone.
      EXPECT_EQ(judgeShow(shown.out),
                c.back ? AgentVerdict::running() : AgentVerdict::stuck("last exit code = 78"))
          << name << " after wait status " << c.wait_status << "\n" << shown.out;
    }
  }
}

// The shipped daemon unit under a supervisor whose own standard error is a file, as a session's
// launcher or a terminal leaves it (and as a user manager hands its units the journal): the engine's
// lines, which the daemon writes to standard error as they stand, still reach daemon.log, and the
// archive Collect diagnostics writes holds them.
TEST(ShippedDaemonUnit, TheEnginesLinesReachDaemonLogAndDiagnosticsWhateverTheManagersOwnStandardError) {
  TempDir home("agents-home");
  TempDir runtime("agents-rt");
  TempDir drives("agents-drives");
  TempDir units("agents-units");
  drives.write("work/key", std::string(32, 'k'));
  auto shipped = platform::read_file(std::string(PELK_UNIT_FOLDER) + "/pelkos-daemon.service");
  ASSERT_TRUE(shipped.ok());
  const std::string daemon = PELKOS_DAEMON_PATH;
  // The shipped unit names an installed path, so its program is pointed at the folder of the built
  // daemon; the rest of the unit is tested as shipped.
  units.write("pelkos-daemon.service", unitNamingCopy(*shipped, daemon.substr(0, daemon.rfind('/'))));
  // The supervisor gets this list as its environment, which keeps home, state and runtime paths
  // inside the temporary folders.
  const std::vector<std::string> env{"HOME=" + home.path(), "PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + runtime.path(),
                                     "XDG_STATE_HOME=" + home.join("state"), "PELKOS_DRIVES_DIR=" + drives.path(),
                                     "PELKOS_NO_FEED=1"};
  // The supervisor's standard error goes to a file of its own, so that a line ending up there
  // instead of in daemon.log can be detected below.
  const std::string manager_err = home.join("supervisor.err");
  const pid_t server = pelk::testing::spawn_program({PELK_SUPERVISOR_PROGRAM, "serve"}, env, home.path(), manager_err);
  ASSERT_GT(server, 0);
  const std::string socket = runtime.path() + "/pelkDrive/supervisor.sock";
  // The socket's appearance shows that the server is up; enabling before that could find no server
  // to talk to.
  ASSERT_TRUE(eventually([&] { return ::access(socket.c_str(), F_OK) == 0; }));
  auto read = [](const std::string& path) { return platform::read_file(path).value_or(""); };
  const std::string log = home.join(".local/share/pelkDrive/daemon.log");
  const std::string engine_line = "pelkos-core: fetch pool of ";  // said by every drive it opens
  const int enabled = pelk::testing::run_program(
      {PELK_SUPERVISOR_PROGRAM, "enable", "--now", units.join("pelkos-daemon.service")}, env);
  // The result is kept rather than asserted here, because an assertion that returned now would
  // leave the server and its daemon running. When enabling failed, the wait for the log is
  // skipped.
  const bool logged = enabled == 0 && eventually([&] { return read(log).find(engine_line) != std::string::npos; });
  EXPECT_EQ(pelk::testing::run_program({PELK_SUPERVISOR_PROGRAM, "disable", "--now", "pelkos-daemon.service"}, env), 0);
  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);
  // The server has been stopped and reaped by now, so returning early leaves no process behind.
  ASSERT_EQ(enabled, 0);
  EXPECT_TRUE(logged) << "daemon.log:\n" << read(log) << "\nthe supervisor's standard error:\n" << read(manager_err);
  // The other half of the claim: the engine's lines must be in daemon.log and must not also have
  // gone to the supervisor's standard error.
  EXPECT_EQ(read(manager_err).find("pelkos-core:"), std::string::npos) << read(manager_err);

  // With env -i the script sees only the three variables given here, so it has to find daemon.log
  // from HOME alone. Its first line of output is taken as the archive's path.
  const auto collected = pelk::testing::run_command("env -i HOME=" + home.path() + " PATH=/usr/bin:/bin TMPDIR=" +
                                                    home.path() + " /bin/sh " PELK_COLLECT_DIAGNOSTICS " 2>/dev/null");
  ASSERT_TRUE(collected.ok()) << collected.status;
  const std::string archive = collected.out.substr(0, collected.out.find('\n'));
  // The member is unpacked to standard output, and the wildcard spares the test from knowing the
  // archive's top folder.
  const auto gathered = pelk::testing::run_command("tar -xzOf " + archive + " --wildcards '*/daemon.log'");
  ASSERT_TRUE(gathered.ok()) << archive;
  EXPECT_NE(gathered.out.find(engine_line), std::string::npos) << gathered.out;
}

// Checks command lines as plain data; no tool is run, so the paths need not exist.
TEST(AgentManager, VerbsMapToTheManagersCommandLines) {
  TempDir runtime("agents-rt");
  AgentManager sup = chooseAgentManager(runtime.path(), "/x/pelkos-supervisor", "/i/share/systemd/user");
  EXPECT_EQ(sup.tool, "/x/pelkos-supervisor");
  EXPECT_TRUE(sup.prefix.empty());
  // This file in the runtime folder is what switches the choice: before it exists the supervisor
  // is chosen, afterwards systemctl.
  runtime.write("systemd/private", "");
  AgentManager sd = chooseAgentManager(runtime.path(), "/x/pelkos-supervisor", "/i/share/systemd/user");
  EXPECT_EQ(sd.tool, "/usr/bin/systemctl");
  using V = std::vector<std::string>;
  // Registering passes the unit's full path, while the other verbs pass only its name.
  EXPECT_EQ(registerArguments(sd, kDaemonAgent), (V{"--user", "enable", "--now", "/i/share/systemd/user/pelkos-daemon.service"}));
  EXPECT_EQ(unregisterArguments(sd, kSmbAgent), (V{"--user", "disable", "--now", "pelkos-smb.service"}));
  EXPECT_EQ(printArguments(sd, kDaemonAgent),
            (V{"--user", "show", "-p", "LoadState,ActiveState,SubState,Result,ExecMainStatus", "pelkos-daemon.service"}));
  EXPECT_EQ(kickstartArguments(sd, kDaemonAgent), (V{"--user", "restart", "pelkos-daemon.service"}));
  EXPECT_EQ(bootoutArguments(sup, kSmbAgent), (V{"reset-failed", "pelkos-smb.service"}));
  // Without a runtime folder there is nothing to look in, and the choice falls to the supervisor.
  EXPECT_EQ(chooseAgentManager(std::nullopt, "/s", "/u").tool, "/s");
}

// A real supervisor in a runtime folder of the test's, over unit files the test writes.
class SupervisedAgents : public ::testing::Test {
 protected:
  // Declared before `manager`, whose initialiser reads the path of `units`; members are
  // initialised in the order of declaration.
  TempDir runtime{"agents"};
  TempDir units{"units"};
  AgentManager manager{PELK_SUPERVISOR_PROGRAM, {}, units.path()};

  void SetUp() override {
    // The supervisor's client and server read it; this test program starts no threads before.
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  }
  void TearDown() override {
    const std::string socket = runtime.path() + "/pelkDrive/supervisor.sock";
    // A test that never registered anything may have no server to stop. Otherwise the socket's
    // disappearance is awaited, since the temporary folders are destroyed after TearDown and the
    // server should be done with them by then.
    if (pid_t pid = serverPid(); pid > 0) {
      ::kill(pid, SIGTERM);
      EXPECT_TRUE(eventually([&] { return ::access(socket.c_str(), F_OK) != 0; }));
    }
  }
  pid_t serverPid() { return testing::supervisorPid(runtime.path()); }
  // The numbers keep the tests short: with 100ms between restarts, five quick failures take
  // roughly half a second, well inside the 10 second window, so the limit is reached. Exit status
  // 0 is exempt from restarting here, which ExitZeroStaysDown depends on.
  void writeDaemonUnit(const std::string& exec, const std::string& extra = "") {
    units.write("pelkos-daemon.service", "[Unit]\nStartLimitIntervalSec=10\nStartLimitBurst=5\n[Service]\nExecStart=" +
                                             exec + "\nRestart=always\nRestartPreventExitStatus=0\nRestartSec=100ms\n" +
                                             extra);
  }
  // Gives -1 when the query fails and 0 when no process is running, so callers test for a value
  // above 0.
  pid_t mainPid() {
    auto out = runForOutput(manager.tool, {"show", "-p", "MainPID", "--value", "pelkos-daemon.service"});
    return out ? std::atoi(out->c_str()) : -1;
  }
  std::string show(const std::string& property) {
    // The "?" keeps a failed query from looking like an empty property.
    return runForOutput(manager.tool, {"show", "-p", property, "--value", "pelkos-daemon.service"}).value_or("?");
  }
};

TEST_F(SupervisedAgents, TheFirstRegisterStartsTheSupervisorAndAKilledAgentComesBack) {
  writeDaemonUnit("/bin/sleep 1000");
  EXPECT_EQ(handleStatus(manager, kDaemonAgent), HandleStatus::notRegistered);
  EXPECT_EQ(handleStatus(manager, kSmbAgent), HandleStatus::notFound);
  EXPECT_EQ(agentVerdict(manager, kDaemonAgent), AgentVerdict::notLoaded());  // no supervisor yet
  // The outer optional says whether the question could be asked, the inner bool what the answer
  // was. With no supervisor running the answer is a definite no; with a tool that does not exist
  // there is no answer.
  auto known = agentKnown(manager, kDaemonAgent);
  ASSERT_TRUE(known);
  EXPECT_FALSE(*known);
  EXPECT_FALSE(agentKnown(AgentManager{units.path() + "/no-tool", {}, units.path()}, kDaemonAgent));
  ASSERT_EQ(registerAgent(manager, kDaemonAgent), (desktop::ProcessOutcome{0, ""}));
  EXPECT_EQ(handleStatus(manager, kDaemonAgent), HandleStatus::enabled);
  EXPECT_EQ(agentVerdict(manager, kDaemonAgent), AgentVerdict::running());
  EXPECT_TRUE(agentKnown(manager, kDaemonAgent).value_or(false));
  pid_t first = mainPid();
  ASSERT_GT(first, 0);
  ::kill(first, SIGKILL);
  pid_t second = -1;
  // Both conditions are needed: polling may still see the killed process's id, or 0 during the
  // restart delay.
  EXPECT_TRUE(eventually([&] { return (second = mainPid()) > 0 && second != first; }, std::chrono::seconds(2)));
  EXPECT_EQ(unregisterAgent(manager, kDaemonAgent).status, 0);
  EXPECT_EQ(show("SubState"), "dead");
  EXPECT_EQ(handleStatus(manager, kDaemonAgent), HandleStatus::notRegistered);
}

TEST_F(SupervisedAgents, ExitZeroStaysDown) {
  writeDaemonUnit("/bin/sh -c \"exit 0\"");
  ASSERT_EQ(registerAgent(manager, kDaemonAgent).status, 0);
  EXPECT_TRUE(eventually([&] { return show("SubState") == "dead"; }));
  // Dead, not auto-restart: no restart is planned at all.
  EXPECT_EQ(show("Result"), "success");
  // A zero main pid confirms that no process is left behind the dead state.
  EXPECT_EQ(show("MainPID"), "0");
}

TEST_F(SupervisedAgents, QuickFailuresAndMissingProgramsReadTheirReasons) {
  struct Case {
    std::string exec;
    std::string reason;
  };
  // Exit 1 has no wording of its own in judgeShow, so only the limit shows; exit 78 and a missing
  // program each add a second reason after it.
  const Case cases[] = {
      {"/bin/sh -c \"exit 1\"", "Result = start-limit-hit"},
      {"/bin/sh -c \"exit 78\"", "Result = start-limit-hit, last exit code = 78"},
      {units.path() + "/no-such-program", "Result = start-limit-hit, state = spawn failed"},
  };
  for (const auto& c : cases) {
    writeDaemonUnit(c.exec);
    // Registering succeeds even for a program that cannot run; the failure shows only later, in
    // the verdict.
    ASSERT_EQ(registerAgent(manager, kDaemonAgent).status, 0);
    // The verdict is read only once the limit is hit. Before that, an exit 1 waiting for its
    // restart would read as running, and the other cases would lack their first reason.
    EXPECT_TRUE(eventually([&] { return show("Result") == "start-limit-hit"; })) << c.exec;
    EXPECT_EQ(agentVerdict(manager, kDaemonAgent), AgentVerdict::stuck(c.reason)) << c.exec;
    // Clears the failed state, so that the next round does not start with this round's result.
    EXPECT_EQ(bootoutAgent(manager, kDaemonAgent).status, 0);
  }
  // reset-failed and a register of a mended unit recover.
  writeDaemonUnit("/bin/sleep 1000");
  ASSERT_EQ(registerAgent(manager, kDaemonAgent).status, 0);
  EXPECT_EQ(agentVerdict(manager, kDaemonAgent), AgentVerdict::running());
}

// Records the words of each forged-restart notice while it is in scope. The observer holds `this`,
// so an instance must stay where it was built.
struct ForgedNotices {
  ForgedNotices() {
    id = InProcessNotices::shared().observe(std::string(kForgedNotice), [this](const NoticeInfo& i) {
      // A notice without words is stored as "", so it still counts in the size check.
      words.push_back(i.count("words") ? i.at("words") : "");
    });
  }
  // Removes the observer before `words` is destroyed; a notice arriving later would otherwise
  // write into a dead object.
  ~ForgedNotices() { InProcessNotices::shared().remove(id); }
  uint64_t id;
  std::vector<std::string> words;
};

TEST_F(SupervisedAgents, OnlyAGenuineRestartTokenRestartsTheAgent) {
  writeDaemonUnit("/bin/sleep 1000");
  ASSERT_EQ(registerAgent(manager, kDaemonAgent).status, 0);
  pid_t first = mainPid();
  ASSERT_GT(first, 0);

  const Bits128 subject = sha256Prefix128("drive-1");
  const SafeguardAnswer genuine = mintRestartAnswer(Safeguard::Action::reconnectIdle, std::string("drive-1"));
  Bits128 flipped = genuine.token;
  flipped.second ^= 1;
  // Each entry breaks one part of the match: a single flipped bit in the token, a token made for
  // another action, and the genuine token presented with another drive's subject.
  const std::array<PresentedToken, 3> forged{{
      {flipped, subject},
      {ejectToken(Safeguard::Action::installUpdate, {}), {}},
      {genuine.token, sha256Prefix128("drive-2")},
  }};
  for (const auto& token : forged) {
    // Both recorders are created anew for each token, so the expected count of one is per attempt
    // and not a running total.
    LogCapture log;
    ForgedNotices notices;
    auto outcome = kickstartAgent(manager, Safeguard::Action::reconnectIdle, kDaemonAgent, checkRestartToken, token);
    EXPECT_EQ(outcome, (desktop::ProcessOutcome{1, "refused: a forged token"}));
    // The refusal text alone would not show that nothing happened; the unchanged process id does.
    EXPECT_EQ(mainPid(), first);
    EXPECT_EQ(log.matching("forged Restart token for reconnectIdle; refused where it was spent").size(), 1u);
    EXPECT_TRUE(log.matching("restarting").empty());
    ASSERT_EQ(notices.words.size(), 1u);
    EXPECT_EQ(notices.words[0],
              "PELK DRIVE stopped a restart that no question you answered allowed, so nothing ran. Collect diagnostics "
              "and send them to us.");
  }

  LogCapture log;
  // The same genuine token was refused above with the wrong subject and is accepted here with its
  // own, so a refused attempt does not use it up. The get() waits for the restart to finish before
  // the log and the process id are read.
  auto outcome = restartDaemonAgent(manager, Safeguard::Action::reconnectIdle, {genuine.token, genuine.subject}).get();
  EXPECT_EQ(outcome.status, 0) << outcome.text;
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"pelkDrive[host] default: restarting com.omberlux.pelkos.daemon for reconnectIdle"});
  pid_t second = mainPid();
  EXPECT_GT(second, 0);
  EXPECT_NE(second, first);
}

}  // namespace
}  // namespace pelk::spine
