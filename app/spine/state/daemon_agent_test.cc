// The agent model's registration against the real supervisor running the built pelkos-daemon and
// pelkos-smb, in a home and a runtime folder of the test's: both running, one enabled from a copy
// whose unit file has gone, one that cannot start, one without a unit file, one whose register
// fails; and the reconnect: a restart of the running daemon for a genuine answer, once at a time,
// settled by a registration pass; a restart the supervisor refuses; a forged answer; and the
// account's offer to restart for drives added here, asked only while bytes are owed.

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/spine/agents/agent_control.h"
#include "app/spine/agents/agent_units.h"
#include "app/spine/agents/testing/supervisor_pid.h"
#include "app/spine/daemon/daemon_client.h"
#include "app/spine/mounting/adapter_restart.h"
#include "app/spine/state/daemon_agent.h"
#include "app/spine/state/restart_offer.h"
#include "app/spine/tokens/cost_texts.h"
#include "app/spine/tokens/safeguards.h"
#include "platform/agent_exit.h"
#include "platform/desktop/testing/log_capture.h"
#include "platform/files.h"
#include "testing/bare_key.h"
#include "testing/eventually.h"
#include "testing/loopback_port.h"
#include "testing/temp_dir.h"

namespace pelk::spine {
namespace {

using desktop::testing::LogCapture;
using pelk::testing::eventually;
using pelk::testing::TempDir;

const std::string D = kDaemonAgent;
const std::string S = kSmbAgent;

QCoreApplication& guiApp() {
  if (QCoreApplication* running = QCoreApplication::instance()) return *running;
  static int argc = 1;
  static char name[] = "daemon_agent_tests";
  static char* argv[] = {name, nullptr};
  static auto* app = new QCoreApplication(argc, argv);  // kept to the end of the program
  return *app;
}

// Runs the GUI thread's loop until `holds`; the bound stops a hang and times nothing.
bool spinUntil(const std::function<bool()>& holds) {
  QDeadlineTimer guard(60000);
  while (!holds() && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  return holds();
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
  const int port = pelk::testing::free_loopback_port();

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
  std::string unitText(const std::string& program, const std::string& restart = kInstalledRestart) const {
    return "[Unit]\nStartLimitIntervalSec=10\nStartLimitBurst=5\n[Service]\nExecStart=" + program +
           "\nEnvironment=HOME=" + home.path() + " XDG_DATA_HOME=" + home.path() + "/.local/share PELKOS_DRIVES_DIR=" +
           home.join("drives") + " PELK_SMB_PORT=" + std::to_string(port) + "\nRestart=" + restart +
           "\nRestartSec=1\n";
  }
  static inline const std::string kInstalledRestart =
      "always\nRestartPreventExitStatus=" + std::to_string(platform::kNoRestartExitStatus);
  std::string daemonLog() const {
    return platform::read_file(home.join(".local/share/pelkDrive/daemon.log")).value_or("");
  }
  // How many times the daemon's log holds `part`.
  size_t timesLogged(const std::string& part) const {
    const std::string text = daemonLog();
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
  }
  std::string show(const std::string& unit, const std::string& property) const {
    return runForOutput(PELK_SUPERVISOR_PROGRAM, {"show", "-p", property, "--value", unit}).value_or("?");
  }
  // One look of the watch, to its end.
  static void lookOnce(DaemonAgent& agent) {
    bool done = false;
    agent.look([&] { done = true; });
    ASSERT_TRUE(spinUntil([&] { return done; }));
  }
  std::string fleetSocket() const { return home.join(".local/share/pelkDrive/group/pelkos.sock"); }
  bool daemonAnswers() const {
    return app::DaemonClient(fleetSocket(), 5).request(app::DaemonOp::capabilities, {}).ok();
  }
  pid_t daemonPid() const {
    auto pid = runForOutput(PELK_SUPERVISOR_PROGRAM, {"show", "-p", "MainPID", "--value", "pelkos-daemon.service"});
    return pid ? std::atoi(pid->c_str()) : 0;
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

// The installed units bring back an agent ended with SIGTERM at once, each under its own new
// process, and the watch, looking then, finds both running and says nothing new.
TEST_F(AgentModel, AnAgentEndedWithATermComesBackAndTheWatchFindsItRunning) {
  guiApp();
  writeUnits(units);
  DaemonAgent agent(manager());
  agent.registerAgents();
  ASSERT_EQ(agent.status(), "Running");
  for (const char* unit : {"pelkos-daemon.service", "pelkos-smb.service"}) {
    const pid_t before = std::atoi(show(unit, "MainPID").c_str());
    ASSERT_GT(before, 0) << unit;
    LogCapture log;
    ASSERT_EQ(::kill(before, SIGTERM), 0) << unit;
    pid_t after = 0;
    EXPECT_TRUE(eventually([&] { return (after = std::atoi(show(unit, "MainPID").c_str())) > 0 && after != before; },
                           std::chrono::seconds(30)))
        << unit << " stayed down: " << show(unit, "SubState") << " " << show(unit, "ExecMainStatus");
    lookOnce(agent);
    EXPECT_EQ(agent.status(), "Running") << unit;
    EXPECT_TRUE(log.matching("is down").empty()) << unit;
  }
  EXPECT_TRUE(eventually([&] { return daemonAnswers(); }));
}

// Agents an update stopped on purpose stay stopped while the looks are held, and the status says
// nothing of them; released, the next look finds the daemon down and registers it again.
TEST_F(AgentModel, AHeldWatchLeavesAgentsStoppedOnPurposeAlone) {
  guiApp();
  writeUnits(units);
  DaemonAgent agent(manager());
  agent.registerAgents();
  ASSERT_EQ(agent.status(), "Running");
  ASSERT_EQ(unregisterAgent(manager(), D).status, 0);
  ASSERT_TRUE(eventually([&] { return show("pelkos-daemon.service", "MainPID") == "0"; }));

  LogCapture log;
  agent.holdLooks(true);
  lookOnce(agent);
  EXPECT_TRUE(log.matching("registering it again").empty());
  EXPECT_EQ(show("pelkos-daemon.service", "MainPID"), "0");
  EXPECT_EQ(agent.status(), "Running");

  agent.holdLooks(false);
  lookOnce(agent);
  // Booted out, the supervisor may still list it as not running rather than not loaded.
  EXPECT_EQ(log.matching("error: " + D + " is down (").size(), 1u);
  EXPECT_EQ(log.matching("registering it again").size(), 1u);
  EXPECT_TRUE(eventually([&] { return daemonPid() > 0; }));
}

// A daemon whose start-up no restart can mend exits with the status its unit leaves alone: the
// watch's first look finds it down and repairs it once, which ends the same way; later looks say
// it is down and why, and start nothing, so it never respawns every look.
TEST_F(AgentModel, AnAgentThatCannotStartIsSaidDownAndRepairedOnlyOnce) {
  guiApp();
  // No drive and no drives folder: nothing a restart could change.
  units.write("pelkos-daemon.service", "[Service]\nExecStart=" + std::string(PELKOS_DAEMON_PATH) +
                                           "\nEnvironment=HOME=" + home.path() + " XDG_DATA_HOME=" + home.path() +
                                           "/.local/share PELKOS_ROOT=" + home.join("no-such-drive") +
                                           "\nRestart=" + kInstalledRestart + "\nRestartSec=1\n");
  units.write("pelkos-smb.service", unitText(PELKOS_SMB_PATH));
  ASSERT_EQ(registerAgent(manager(), D).status, 0);
  ASSERT_EQ(registerAgent(manager(), S).status, 0);
  DaemonAgent agent(manager());
  const std::string stopped = "pelkos-daemon: NOT retrying";
  auto endedOnItsOwn = [&](size_t times) {
    return eventually([&] {
      return show("pelkos-daemon.service", "ActiveState") == "failed" &&
             show("pelkos-daemon.service", "ExecMainStatus") == std::to_string(platform::kNoRestartExitStatus) &&
             timesLogged(stopped) >= times;
    }, std::chrono::seconds(30));
  };
  ASSERT_TRUE(endedOnItsOwn(1)) << daemonLog();
  const size_t before = timesLogged(stopped);

  LogCapture log;
  lookOnce(agent);
  EXPECT_EQ(log.matching("error: " + D + " is down (last exit code = 78); registering it again").size(), 1u);
  EXPECT_EQ(log.matching("booting it out and re-registering from this bundle").size(), 1u);
  ASSERT_TRUE(endedOnItsOwn(before + 1)) << daemonLog();

  const size_t repaired = timesLogged(stopped);
  for (int look = 0; look < 2; ++look) {
    lookOnce(agent);
    EXPECT_EQ(agent.status(),
              "Couldn't restart pelkDrive's helpers. Turn pelkDrive off, then on again, in Settings \u203a Startup "
              "Applications.");
    EXPECT_EQ(agent.detail(), D + ": systemd is not running it (last exit code = 78); " + S + ": running under systemd");
  }
  EXPECT_EQ(log.matching("registering it again").size(), 1u);
  EXPECT_EQ(log.matching("booting it out").size(), 1u);
  EXPECT_EQ(show("pelkos-daemon.service", "MainPID"), "0");
  EXPECT_EQ(timesLogged(stopped), repaired);
}

// An SMB server that cannot bind its port fails each start until the manager gives up; a mount
// that then finds it serving nothing is told why in the server's own words.
TEST_F(AgentModel, AServerThatCannotBindIsSaidDownWithItsBindFailure) {
  guiApp();
  // Another program's listener on the server's port.
  const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  at.sin_port = htons(static_cast<uint16_t>(port));
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(::listen(holder, 1), 0);
  // A drive to serve: the server binds once the daemon lists one.
  const std::string drive = home.join("drives/work");
  ASSERT_EQ(::mkdir(drive.c_str(), 0700), 0);
  ASSERT_TRUE(platform::replace_file(drive + "/id", "01hzx3q9k7abcdefghjkmnpqrs").ok());
  ASSERT_TRUE(platform::replace_file(drive + "/label", "Work").ok());
  ASSERT_TRUE(pelk::testing::bare_drive_key(drive, 'w'));
  writeUnits(units);
  const auto down = mounting::serverDownThrough(manager(), home.join(".local/share/pelkDrive/adapter.log"));
  EXPECT_EQ(down(), std::nullopt) << "not registered: nothing to say";
  ASSERT_EQ(registerAgent(manager(), D).status, 0);
  ASSERT_EQ(registerAgent(manager(), S).status, 0);
  EXPECT_TRUE(eventually([&] { return show("pelkos-smb.service", "Result") == "start-limit-hit"; },
                         std::chrono::seconds(60)))
      << platform::read_file(home.join(".local/share/pelkDrive/adapter.log")).value_or("(no adapter.log)");
  EXPECT_EQ(down(), "bind 127.0.0.1:" + std::to_string(port) + ": Address already in use");
  ::close(holder);
}

// The settle the reconnect asked for, held until the test lets it end.
struct HeldSettle {
  int ms = 0;
  std::function<void()> then;
  DaemonAgent::After after() {
    return [this](int wait, std::function<void()> next) {
      ms = wait;
      then = std::move(next);
    };
  }
};

TEST_F(AgentModel, AReconnectRestartsTheDaemonOnceAndSettlesWithARegistration) {
  guiApp();
  writeUnits(units);
  const struct {
    std::string summary;
    std::string status;
    bool logged;
  } cases[] = {
      {"", "Reconnecting\u2026", false},
      {"1 up \u00b7 40 MB to upload", "Reconnecting\u2026 1 up \u00b7 40 MB to upload still to ship", true},
  };
  DaemonAgent agent(manager());
  agent.registerAgents();
  ASSERT_EQ(agent.status(), "Running");
  ASSERT_TRUE(eventually([&] { return daemonAnswers(); }));
  for (const auto& c : cases) {
    LogCapture log;
    HeldSettle settle;
    agent.setAfter(settle.after());
    const pid_t before = daemonPid();
    ASSERT_GT(before, 0);
    const SafeguardAnswer answer = mintRestartAnswer(Safeguard::Action::reconnectIdle);
    int restarted = 0;
    const auto counting = QObject::connect(&agent, &DaemonAgent::restarted, [&] { ++restarted; });
    agent.reconnect(c.summary, Safeguard::Action::reconnectIdle, answer);
    EXPECT_TRUE(agent.reconnecting());
    EXPECT_EQ(agent.status(), c.status);
    EXPECT_EQ(log.matching("reconnecting with " + c.summary + " still moving").size(), c.logged ? 1u : 0u);
    // A second confirmed reconnect while this one runs restarts nothing.
    agent.reconnect(c.summary, Safeguard::Action::reconnectIdle, mintRestartAnswer(Safeguard::Action::reconnectIdle));
    ASSERT_TRUE(spinUntil([&] { return bool(settle.then); })) << c.summary;
    EXPECT_EQ(settle.ms, 2000);
    EXPECT_TRUE(agent.reconnecting()) << "until the settle ends";
    EXPECT_EQ(restarted, 1) << "said before the settle, once for the two confirmed reconnects";
    QObject::disconnect(counting);
    EXPECT_EQ(log.matching("restarting " + D + " for reconnectIdle").size(), 1u);
    // The supervisor started the daemon again at once; it answers before the settle ends.
    EXPECT_NE(daemonPid(), before);
    EXPECT_EQ(programOf("pelkos-daemon.service"), PELKOS_DAEMON_PATH);
    EXPECT_TRUE(eventually([&] { return daemonAnswers(); }));
    settle.then();
    EXPECT_FALSE(agent.reconnecting());
    EXPECT_EQ(agent.status(), "Running");
    EXPECT_EQ(log.matching(D + ": running under systemd; " + S + ": running under systemd").size(), 1u);
  }
}

TEST_F(AgentModel, TheOfferForAddedDrivesRestartsTheDaemonAskingOnlyWhileBytesAreOwed) {
  guiApp();
  writeUnits(units);
  DaemonAgent agent(manager());
  agent.registerAgents();
  ASSERT_EQ(agent.status(), "Running");
  ASSERT_TRUE(eventually([&] { return daemonAnswers(); }));
  const std::string title = "Show Clips now";
  const std::string lead = "To show Clips on this device,";
  const std::string footer = "If you'd rather wait, it shows up after the next Reconnect or when this device restarts.";
  const struct {
    uint64_t owed;
    bool asks;
    Safeguard::Action action;
  } cases[] = {
      {0, false, Safeguard::Action::reconnectIdle},
      {2'500'000, true, Safeguard::Action::reconnectWithBytesOwed},
  };
  Safeguards safeguards;
  for (const auto& c : cases) {
    const std::string action(Safeguard::rawValue(c.action));
    LogCapture log;
    HeldSettle settle;
    agent.setAfter(settle.after());
    const pid_t before = daemonPid();
    ASSERT_GT(before, 0);
    RestartOffer offer = restartOfferThrough(&safeguards, &agent, [&c] { return c.owed; },
                                             [] { return std::string("1 up \u00b7 2.5 MB to upload"); });
    offer(title, lead, footer);
    if (c.asks) {
      ASSERT_TRUE(safeguards.pending()) << action;
      EXPECT_EQ(safeguards.pending()->kind, Safeguard::Kind::Restart);
      EXPECT_EQ(safeguards.pending()->action, c.action);
      EXPECT_EQ(safeguards.pending()->question.title, title);
      EXPECT_EQ(safeguards.pending()->question.cost, restartCostLine(lead, c.owed, footer));
      EXPECT_FALSE(safeguards.pending()->question.alternate);
      // Nothing restarts before the person answers.
      QCoreApplication::processEvents();
      EXPECT_TRUE(log.matching("restarting").empty());
      safeguards.confirm(false);
    } else {
      EXPECT_FALSE(safeguards.pending()) << action;
      EXPECT_EQ(log.matching(action + ": tier 0, no prompt").size(), 1u);
    }
    ASSERT_TRUE(spinUntil([&] { return bool(settle.then); })) << action;
    EXPECT_EQ(log.matching("restarting " + D + " for " + action).size(), 1u);
    EXPECT_EQ(log.matching("reconnecting with 1 up \u00b7 2.5 MB to upload still moving").size(), 1u);
    EXPECT_NE(daemonPid(), before) << action;
    EXPECT_TRUE(eventually([&] { return daemonAnswers(); }));
    settle.then();
    EXPECT_EQ(agent.status(), "Running");
  }
  // An offer whose safeguards have gone asks nothing and restarts nothing.
  LogCapture log;
  auto gone = std::make_unique<Safeguards>();
  RestartOffer offer = restartOfferThrough(gone.get(), &agent, [] { return uint64_t{0}; }, {});
  gone.reset();
  offer(title, lead, footer);
  QCoreApplication::processEvents();
  EXPECT_TRUE(log.matching("tier 0").empty());
  EXPECT_FALSE(agent.reconnecting());
}

TEST_F(AgentModel, ARestartTheSupervisorRefusesSaysSoAndRegistersNothing) {
  guiApp();
  // Only the SMB server is registered, so the supervisor knows no daemon unit to restart.
  writeUnits(units);
  ASSERT_EQ(registerAgent(manager(), S).status, 0);
  DaemonAgent agent(manager());
  HeldSettle settle;
  agent.setAfter(settle.after());
  LogCapture log;
  agent.reconnect("", Safeguard::Action::reconnectIdle, mintRestartAnswer(Safeguard::Action::reconnectIdle));
  ASSERT_TRUE(spinUntil([&] { return !agent.reconnecting(); }));
  EXPECT_EQ(agent.status(), "Could not reconnect. Collect diagnostics below and send them to us.");
  EXPECT_EQ(log.matching("error: kickstart " + D + " exited 5: Unit pelkos-daemon.service not found.").size(), 1u);
  EXPECT_FALSE(settle.then) << "no registration after a failed restart";
  EXPECT_TRUE(log.matching("running under systemd").empty());
  EXPECT_EQ(handleStatus(manager(), D), HandleStatus::notRegistered);
}

TEST_F(AgentModel, AForgedAnswerRestartsNothing) {
  guiApp();
  writeUnits(units);
  DaemonAgent agent(manager());
  agent.registerAgents();
  ASSERT_TRUE(eventually([&] { return daemonAnswers(); }));
  const pid_t before = daemonPid();
  const struct {
    const char* what;
    Safeguard::Action action;
    SafeguardAnswer answer;
  } cases[] = {
      {"another kind's token", Safeguard::Action::reconnectIdle, mintAnswer(Safeguard::Kind::Eject, Safeguard::Action::installUpdate)},
      {"another action's token", Safeguard::Action::reconnectWithBytesOwed,
       mintRestartAnswer(Safeguard::Action::reconnectIdle)},
  };
  for (const auto& c : cases) {
    LogCapture log;
    agent.reconnect("", c.action, c.answer);
    EXPECT_FALSE(agent.reconnecting()) << c.what;
    EXPECT_EQ(agent.status(), "Running") << c.what;
    EXPECT_EQ(log.matching("refused where it was spent").size(), 1u) << c.what;
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.matching("restarting").empty()) << c.what;
  }
  EXPECT_EQ(daemonPid(), before);
}

// Two copies of the application, each with its bin (the suite's programs) and the units the
// install wrote for a prefix neither of them is at; the agents' units go where the person keeps them.
TEST_F(AgentModel, ATakeOverMovesTheAgentsFromAnotherCopysProgramsToThisOnesAndSettles) {
  guiApp();
  TempDir first{"agent-model-first"};
  TempDir second{"agent-model-second"};
  const std::string written = home.join(".local/share/pelkDrive/agents");
  auto copyAt = [&](const TempDir& copy) {
    copy.write("share/systemd/user/pelkos-daemon.service", unitText("/usr/local/bin/pelkos-daemon"));
    copy.write("share/systemd/user/pelkos-smb.service", unitText("/usr/local/bin/pelkos-smb"));
    copy.write("bin/.keep", "");
    EXPECT_EQ(::symlink(PELKOS_DAEMON_PATH, copy.join("bin/pelkos-daemon").c_str()), 0);
    EXPECT_EQ(::symlink(PELKOS_SMB_PATH, copy.join("bin/pelkos-smb").c_str()), 0);
    return AgentManager{PELK_SUPERVISOR_PROGRAM, {}, written, copy.join("share/systemd/user"), copy.join("bin")};
  };
  const AgentManager there = copyAt(first);
  const AgentManager here = copyAt(second);

  DaemonAgent theirs(there);
  theirs.registerAgents();
  ASSERT_EQ(theirs.status(), "Running");
  EXPECT_EQ(registeredProgram(here, D), first.join("bin/pelkos-daemon"));
  ASSERT_TRUE(eventually([&] { return daemonAnswers(); }));
  const pid_t before = daemonPid();

  LogCapture log;
  HeldSettle settle;
  DaemonAgent agent(here);
  agent.setAfter(settle.after());
  agent.takeOver(Safeguard::Action::reconnectIdle, mintRestartAnswer(Safeguard::Action::reconnectIdle));
  EXPECT_TRUE(agent.reconnecting());
  EXPECT_EQ(agent.status(), "Switching your drives to this copy\u2026");
  ASSERT_TRUE(spinUntil([&] { return bool(settle.then); }));
  for (const std::string program : {"pelkos-daemon", "pelkos-smb"}) {
    const std::string label = program == "pelkos-daemon" ? D : S;
    EXPECT_EQ(registeredProgram(here, label), second.join("bin/" + program));
    EXPECT_EQ(log.matching(label + ": taken over, now runs " + second.join("bin/" + program)).size(), 1u);
  }
  EXPECT_NE(daemonPid(), before);
  EXPECT_TRUE(eventually([&] { return daemonAnswers(); }));
  settle.then();
  EXPECT_FALSE(agent.reconnecting());
  EXPECT_EQ(agent.status(), "Running");

  // A forged answer changes nothing.
  const pid_t now = daemonPid();
  agent.takeOver(Safeguard::Action::reconnectIdle, {});
  EXPECT_FALSE(agent.reconnecting());
  EXPECT_EQ(daemonPid(), now);
}

}  // namespace
}  // namespace pelk::spine
