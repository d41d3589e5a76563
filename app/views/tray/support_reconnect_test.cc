// The support panel's Reconnect over the real safeguards, the transfers model over scripted daemon
// answers and the agent model over a service manager of the test's that records its verbs: at
// once as tier 0 with nothing owed, after the safeguards' question with bytes owed, and nothing
// when that question is cancelled.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/models/transfers.h"
#include "app/spine/daemon/testing/held_requester.h"
#include "app/spine/state/daemon_agent.h"
#include "app/spine/tokens/cost_texts.h"
#include "app/views/tray/support_reconnect.h"
#include "app/views/tray/testing/scripted_daemon_replies.h"
#include "app/account/testing/qt_loop.h"
#include "platform/desktop/testing/log_capture.h"
#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::app::views {
namespace {

using account::testing::guiApp;
using testing::nobodyElsewhere;
using testing::transfersReply;
using account::testing::spinUntil;
using desktop::testing::LogCapture;
using spine::Safeguard::Action;




// Runs the button against a shell script standing in for the service manager. The script's output
// file shows which verbs really ran, and an absent file counts as none.
class Reconnect : public ::testing::Test {
 protected:
  void SetUp() override {
    guiApp();
    // The manager answers every verb with status 0 and keeps one line per call.
    tool = folder.write("manager", "#!/bin/sh\necho \"$@\" >>\"" + folder.join("verbs") + "\"\n");
    ::chmod(tool.c_str(), 0755);
    daemon.set(DaemonOp::uploads, Bytes(4, 0));
    daemon.set(DaemonOp::openElsewhere, nobodyElsewhere());
    // Drops the callback instead of scheduling it, so once a reconnect starts the agent stays in
    // its reconnecting state and the tests can check that without racing a timer.
    agent.setAfter([](int, std::function<void()>) {});  // the settle never ends here
    reconnect.setAgent(&agent);
    reconnect.setTransfers(&transfers);
    reconnect.setSafeguards(&safeguards);
  }
  // Scripts the transfers reply before starting the model, then waits for it to be taken in. Even
  // an empty list goes through this, so a zero owed count comes from an answer and not from a
  // model that has yet to ask.
  void owe(std::vector<wire::Transfer> rows) {
    daemon.set(DaemonOp::transfers, transfersReply(rows));
    transfers.start();
    ASSERT_TRUE(spinUntil([&] { return transfers.answered(); }));
  }
  // Only lines ended by a newline are counted, so a line still being written by the script is left
  // for the next call.
  std::vector<std::string> verbs() const {
    auto text = platform::read_file(folder.join("verbs"));
    std::vector<std::string> out;
    if (!text.ok()) return out;
    size_t at = 0;
    for (size_t end; (end = text->find('\n', at)) != std::string::npos; at = end + 1) out.push_back(text->substr(at, end - at));
    return out;
  }

  // Declared first because the agent's manager takes paths from it at construction, and so it is
  // destroyed last. The script itself is written later, in SetUp, before anything runs it.
  pelk::testing::TempDir folder{"reconnect"};
  std::string tool;
  // Comes before the transfers model, which keeps working through this pointer.
  app::testing::HeldRequester daemon;
  models::Transfers transfers{&daemon, std::nullopt};
  spine::Safeguards safeguards;
  spine::DaemonAgent agent{spine::AgentManager{folder.join("manager"), {}, folder.path()}};
  SupportReconnect reconnect;
};

TEST_F(Reconnect, NothingOwedRestartsAtOnceAsTierZero) {
  owe({});
  EXPECT_FALSE(reconnect.owesBytes());
  EXPECT_EQ(reconnect.alertMessage().toStdString(), spine::restartCloudLinkText(std::nullopt));
  // Capturing starts after the transfers have loaded, so the counts below cover the press alone.
  LogCapture log;
  reconnect.requestReconnect();
  EXPECT_EQ(log.matching("pelkDrive[safeguard] default: reconnectIdle: tier 0, no prompt").size(), 1u);
  EXPECT_FALSE(safeguards.pending());
  // The script runs as its own process, so its line appears some time after the press returns.
  ASSERT_TRUE(spinUntil([&] { return !verbs().empty(); }));
  EXPECT_EQ(verbs(), std::vector<std::string>{"restart pelkos-daemon.service"});
  EXPECT_EQ(log.matching("restarting com.omberlux.pelkos.daemon for reconnectIdle").size(), 1u);
  EXPECT_TRUE(agent.reconnecting());
  EXPECT_EQ(agent.status(), "Reconnecting\u2026");
}

TEST_F(Reconnect, BytesOwedAskFirstAndRestartOnlyOnceConfirmed) {
  // The row's 1'500'000'000 is the part still owed; in decimal units that is the "1.5 GB" expected
  // in the question and in the status.
  owe({{"Work", 9, 2'000'000'000, 2'000'000'000, 1'500'000'000, 0x10, "/cut.mov"}});
  EXPECT_TRUE(reconnect.owesBytes());
  LogCapture log;
  reconnect.requestReconnect();
  ASSERT_TRUE(safeguards.pending());
  const auto& pending = *safeguards.pending();
  EXPECT_EQ(pending.action, Action::reconnectWithBytesOwed);
  EXPECT_EQ(pending.kind, spine::Safeguard::Kind::Restart);
  EXPECT_EQ(pending.question.title, "Reconnect");
  EXPECT_EQ(pending.question.cost, spine::restartCloudLinkText("1.5 GB"));
  EXPECT_FALSE(pending.question.verb);
  EXPECT_EQ(pending.question.name, "");
  EXPECT_FALSE(pending.question.alternate);
  EXPECT_TRUE(log.matching("tier 0").empty());
  // Lets queued work run first, so that an empty verb list means the restart is waiting for the
  // answer and not merely for the event loop.
  QCoreApplication::processEvents();
  EXPECT_TRUE(verbs().empty()) << "nothing runs before the answer";

  safeguards.confirm(false);
  ASSERT_TRUE(spinUntil([&] { return !verbs().empty(); }));
  EXPECT_EQ(log.matching("restarting com.omberlux.pelkos.daemon for reconnectWithBytesOwed").size(), 1u);
  EXPECT_EQ(agent.status(), "Reconnecting\u2026 1 up, 1.5 GB owed still to ship");
  EXPECT_EQ(log.matching("reconnecting with 1 up, 1.5 GB owed still moving").size(), 1u);
}

TEST_F(Reconnect, ACancelledQuestionRunsNothing) {
  owe({{"Work", 9, 10'000, 10'000, 6'000, 0x10, "/b.txt"}});
  reconnect.requestReconnect();
  ASSERT_TRUE(safeguards.pending());
  safeguards.cancel();
  // Several passes give a restart that was wrongly queued the chance to show itself before the
  // absence checks.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(verbs().empty());
  EXPECT_FALSE(agent.reconnecting());
  EXPECT_EQ(agent.status(), "Connecting\u2026");
}

}  // namespace
}  // namespace pelk::app::views
