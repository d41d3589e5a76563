// The support panel's Reconnect against the real supervisor running the built pelkos-daemon and
// pelkos-smb, the daemon's object store one that holds every pack of blocks, so a save stays owed:
// the transfers model reads the owed bytes from the daemon, the safeguards ask first, and the
// confirmed restart says what is still to ship, restarts the daemon once (a second press does
// nothing) and settles with a registration. Needs root (the store's tmpfs).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/models/testing/served_save.h"
#include "app/models/testing/stored_daemon.h"
#include "app/models/transfers.h"
#include "app/spine/agents/agent_control.h"
#include "app/spine/agents/testing/supervisor_pid.h"
#include "app/spine/daemon/free_up_space.h"
#include "app/spine/state/daemon_agent.h"
#include "app/spine/tokens/cost_texts.h"
#include "app/views/tray/support_reconnect.h"
#include "app/account/testing/qt_loop.h"
#include "platform/desktop/testing/log_capture.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "testing/bare_key.h"
#include "testing/eventually.h"
#include "testing/loopback_port.h"
#include "testing/temp_dir.h"
#include "testing/varied_bytes.h"

namespace pelk::app::views {
namespace {

using account::testing::guiApp;
using account::testing::spinUntil;
using desktop::testing::LogCapture;
using pelk::testing::eventually;
using spine::Safeguard::Action;

// Divides evenly in decimal units, so 3'000'000 bytes reads as "3 MB" in the question, the status
// and the log.
constexpr size_t kSaveBytes = 3'000'000;

// Writes unit files for the built programs and lets the supervisor start them, with the store
// holding uploads back so that the owed amount stays fixed for the whole test.
class ServedReconnect : public ::testing::Test {
 protected:
  void SetUp() override {
    guiApp();
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    auto prepared = stored.prepare(PELKOS_DAEMON_PATH);
    ASSERT_TRUE(prepared.ok()) << prepared.error();
    const auto& served = *stored.served;
    ASSERT_TRUE(platform::Places::for_home(served.home()).claim_group().ok());
    // Every pack waits at the store; the manifests that publish a save go on.
    {
      std::lock_guard hold(stored.store.mu);
      // True means the put is held. A path containing "/manifests/" or "/snapshots/" gives false
      // and goes through; any other path waits.
      stored.store.put_gate_holds = [](const std::string& path) {
        return path.find("/manifests/") == std::string::npos && path.find("/snapshots/") == std::string::npos;
      };
    }
    stored.store.gate(0, std::nullopt);
    ASSERT_TRUE(pelk::testing::bare_drive_key(served.drive_root(), 'k'));
    const std::string common = "HOME=" + served.home() + " PATH=/usr/bin:/bin";
    units.write("pelkos-daemon.service",
                unit(PELKOS_DAEMON_PATH, common + " PELKOS_STAGE_DIRS=" + served.stage_dir() + " PELKOS_DRIVES_DIR=" +
                                             served.home() + "/drives PELKOS_R2_ENDPOINT=" + stored.store.server->endpoint() +
                                             " PELKOS_R2_BUCKET=pelk PELKOS_R2_ACCESS_KEY_ID=AK PELKOS_R2_SECRET_ACCESS_KEY=SK"));
    // A free loopback port keeps the SMB server clear of whatever else is listening on the
    // machine.
    units.write("pelkos-smb.service", unit(PELKOS_SMB_PATH, common + " PELK_SMB_PORT=" + std::to_string(pelk::testing::free_loopback_port())));
  }
  // Lifts the gate before stopping anything, then waits for the supervisor's socket to vanish,
  // because the folder that holds it is deleted with the fixture. The pid must be above 0: kill
  // with 0 or a negative number signals whole groups of processes.
  void TearDown() override {
    stored.store.gate(std::nullopt, std::nullopt);
    const std::string socket = runtime.path() + "/pelkDrive/supervisor.sock";
    if (pid_t pid = spine::testing::supervisorPid(runtime.path()); pid > 0) {
      ::kill(pid, SIGTERM);
      EXPECT_TRUE(eventually([&] { return ::access(socket.c_str(), F_OK) != 0; }));
    }
  }
  // In systemd's terms, a program that fails is started again after 1 second, and at most 5 starts
  // are allowed within 10 seconds. A clean exit is not restarted.
  static std::string unit(const std::string& program, const std::string& environment) {
    return "[Unit]\nStartLimitIntervalSec=10\nStartLimitBurst=5\n[Service]\nExecStart=" + program +
           "\nEnvironment=" + environment + "\nRestart=on-failure\nRestartSec=1\n";
  }
  spine::AgentManager manager() const { return {PELK_SUPERVISOR_PROGRAM, {}, units.path()}; }
  // Opens a new client for each call, so it can be asked again across a restart without depending
  // on a connection to the old process.
  bool daemonAnswers() const {
    return DaemonClient(stored.served->fleet_socket(), 5).request(DaemonOp::capabilities, {}).ok();
  }
  // Gives 0 when the supervisor's output is missing or does not begin with a number.
  pid_t daemonPid() const {
    auto pid = spine::runForOutput(PELK_SUPERVISOR_PROGRAM, {"show", "-p", "MainPID", "--value", "pelkos-daemon.service"});
    return pid ? std::atoi(pid->c_str()) : 0;
  }

  // The two folders are declared before the daemon's store, so they are still there while it is
  // being destroyed.
  pelk::testing::TempDir runtime{"served-reconnect-rt"};
  pelk::testing::TempDir units{"served-reconnect-units"};
  models::testing::StoredDaemon stored;
};

TEST_F(ServedReconnect, BytesOwedAskFirstThenTheDaemonRestartsOnceAndComesBack) {
  spine::DaemonAgent agent(manager());
  agent.registerAgents();
  ASSERT_EQ(agent.status(), "Running") << agent.detail();
  ASSERT_TRUE(eventually([&] { return daemonAnswers(); })) << stored.served->log();

  // A save the store will not take: it stays owed.
  auto id = platform::read_file(stored.served->drive_root() + "/id");
  ASSERT_TRUE(id.ok());
  // The id is trimmed because line-end white space from the file would otherwise become part of
  // the socket's path.
  const std::string driveSocket =
      platform::Places::for_home(stored.served->home()).drive_socket(platform::trim_white_space(*id));
  // The drive has its own socket, so the fleet socket answering above does not show that this one
  // is ready for the save.
  ASSERT_TRUE(eventually([&] { return DaemonClient(driveSocket, 5).request(DaemonOp::capabilities, {}).ok(); }));
  std::string why;
  DaemonClient drive(driveSocket, 30);
  // A result of 0 means the save failed, with the reason left in why.
  ASSERT_NE(models::testing::saveThroughDaemon(drive, stored.served->stage_dir() + "/cut.staged", "cut.mov",
                                               pelk::testing::varied(kSaveBytes, 3), why),
            0u)
      << why;
  DaemonClient fleet(stored.served->fleet_socket(), 30);
  models::Transfers transfers(&fleet, std::nullopt);
  // Each round starts one poll and lets it finish before reading the total. It repeats until the
  // whole save is owed, since an early poll can come before the daemon counts it.
  ASSERT_TRUE(spinUntil([&] {
    QFuture<void> poll = transfers.start();
    return spinUntil([&] { return poll.isFinished(); }) && transfers.owedBytes() == kSaveBytes;
  }));

  spine::Safeguards safeguards;
  SupportReconnect reconnect;
  reconnect.setAgent(&agent);
  reconnect.setTransfers(&transfers);
  reconnect.setSafeguards(&safeguards);
  std::function<void()> settle;
  int settleMs = 0;
  // Keeps the settle callback instead of timing it, so the test chooses when the reconnect ends
  // and can look at the state just before.
  agent.setAfter([&](int ms, std::function<void()> then) {
    settleMs = ms;
    settle = std::move(then);
  });
  // Taken before the press, as the mark both later pid checks compare with: the same while the
  // question is open, different after the restart.
  const pid_t before = daemonPid();
  LogCapture log;

  EXPECT_TRUE(reconnect.owesBytes());
  reconnect.requestReconnect();
  ASSERT_TRUE(safeguards.pending());
  EXPECT_EQ(safeguards.pending()->action, Action::reconnectWithBytesOwed);
  EXPECT_EQ(safeguards.pending()->question.cost, spine::restartCloudLinkText("3 MB"));
  QCoreApplication::processEvents();
  EXPECT_EQ(daemonPid(), before) << "nothing restarts before the answer";

  safeguards.confirm(false);
  EXPECT_EQ(agent.status(), "Reconnecting\u2026 1 up, 3 MB owed still to ship");
  EXPECT_EQ(log.matching("reconnecting with 1 up, 3 MB owed still moving").size(), 1u);
  // A second press while it runs: a new question, confirmed, restarts nothing more.
  reconnect.requestReconnect();
  safeguards.confirm(false);
  // The callback being stored is the sign that the restart has reached its settle stage; the
  // checks on the log and the pid depend on that.
  ASSERT_TRUE(spinUntil([&] { return bool(settle); }));
  EXPECT_EQ(settleMs, 2000);
  EXPECT_EQ(log.matching("restarting com.omberlux.pelkos.daemon for reconnectWithBytesOwed").size(), 1u);
  // A stopped daemon would give 0 and differ too, so the check that it answers, just below, is
  // what shows it is serving again.
  EXPECT_NE(daemonPid(), before);
  // The daemon is back before the settle ends.
  EXPECT_TRUE(eventually([&] { return daemonAnswers(); })) << stored.served->log();
  // An answering daemon does not end the reconnect by itself; the agent leaves that state when the
  // settle callback runs.
  EXPECT_TRUE(agent.reconnecting());
  settle();
  EXPECT_FALSE(agent.reconnecting());
  EXPECT_EQ(agent.status(), "Running") << agent.detail();
}

}  // namespace
}  // namespace pelk::app::views
