// The report task against the built daemon, asked back with operations 22 (who holds a file) and
// 62 (how busy the mounts are), and against a scripted peer for the refusals a real daemon does not
// make. The task's waits run on a clock the test moves, so no case waits out real seconds.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/frame.h"
#include "daemon/service/serve/wire/put.h"
#include "smb/adapter/opens/open_mark.h"
#include "smb/adapter/opens/opens.h"
#include "smb/adapter/testing/fault_proxy.h"
#include "smb/adapter/testing/served_daemon.h"
#include "smb/server/testing/manual_timer_clock.h"
#include "testing/daemon_client.h"
#include "testing/eventually.h"
#include "testing/frame_peer.h"
#include "testing/frame_peer_runner.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter {
namespace {

using namespace std::chrono_literals;
using pelk::testing::eventually;
using testing::FaultProxy;
using testing::ServedDaemon;

constexpr uint64_t kFile = 42;

struct Holder {
  uint64_t session = 0;
  uint8_t mode = 0;
  uint64_t since = 0;
  bool operator==(const Holder&) const = default;
};

// A reporter whose task runs on a runtime of its own, its waits on a clock the test moves.
class Reporter {
 public:
  // `before` runs once the reporter is made and before its task starts.
  explicit Reporter(const std::string& socket, const std::function<void(Reporter&)>& before = {})
      : opens(Opens::make(socket, std::nullopt, OpensClocks{clock})) {
    if (before) before(*this);
    runner.start(opens->report());
  }
  // The task ends at its next wait, before the runtime goes.
  ~Reporter() { opens->stop(); }

  std::shared_ptr<smb::testing::ManualTimerClock> clock = smb::testing::ManualTimerClock::make();
  pelk::testing::LinkRunner runner;
  std::shared_ptr<Opens> opens;
};

class ReportsToServedDaemon : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = daemon.start();
    ASSERT_TRUE(started.ok()) << started.error();
  }

  // Operation 22: the sessions holding `file`.
  std::vector<Holder> holders(uint64_t file) {
    wire::Bytes body;
    wire::put_u64(body, file);
    auto r = pelk::testing::daemon_request(daemon.drive_socket(), 22, body);
    if (!r.ok() || r->reply.kind != wire::kSuccess) return {};
    wire::Body b(r->reply.body);
    (void)b.u64();
    std::vector<Holder> out(b.u32().value());
    for (Holder& h : out) h = {b.u64().value(), b.u8().value(), b.u64().value()};
    return out;
  }
  // Operation 62: whether some mount said how busy it is, and how many requests it has in flight.
  std::pair<bool, uint32_t> activity() {
    auto r = pelk::testing::daemon_request(daemon.drive_socket(), 62);
    if (!r.ok() || r->reply.kind != wire::kSuccess) return {false, 0};
    wire::Body b(r->reply.body);
    const bool known = b.u8().value() == 1;
    return {known, b.u32().value()};
  }
  bool holds(uint64_t file, uint8_t mode, const Reporter& r) {
    auto now = holders(file);
    return now.size() == 1 && now[0].session == r.opens->session_id() && now[0].mode == mode;
  }

  ServedDaemon daemon{PELKOS_DAEMON_PATH};
};

TEST_F(ReportsToServedDaemon, ReadThenWriteThenClosingGiveModesOneThreeOneThenNoHolder) {
  Reporter r(daemon.drive_socket());
  ASSERT_TRUE(eventually([&] { return activity().first; }));  // the first, full report came
  {
    OpenMark reader(r.opens, kFile, kOpenRead);
    ASSERT_TRUE(eventually([&] { return holds(kFile, 1, r); }));
    {
      OpenMark writer(r.opens, kFile, kOpenWrite);
      ASSERT_TRUE(eventually([&] { return holds(kFile, 3, r); }));
    }
    ASSERT_TRUE(eventually([&] { return holds(kFile, 1, r); }));
  }
  EXPECT_TRUE(eventually([&] { return holders(kFile).empty(); }));
  // None of it needed the clock: each change woke the task.
  EXPECT_EQ(r.clock->now(), smb::testing::ManualTimerClock::kStart);
}

TEST_F(ReportsToServedDaemon, ARestartedDaemonHasTheFullReportWithinElevenSeconds) {
  Reporter r(daemon.drive_socket());
  OpenMark reader(r.opens, kFile, kOpenRead);
  ASSERT_TRUE(eventually([&] { return holds(kFile, 1, r); }));
  const uint64_t since = holders(kFile)[0].since;

  auto restarted = daemon.restart();
  ASSERT_TRUE(restarted.ok()) << restarted.error();
  EXPECT_TRUE(holders(kFile).empty());  // a new daemon knows nothing of the old connection's files

  // The heartbeat at 10 s meets the dead connection; 1 s later the task reconnects and reports all.
  ASSERT_TRUE(r.clock->await_alarm(10s));
  r.clock->advance_to(10s);
  ASSERT_TRUE(r.clock->await_alarm(11s));
  r.clock->advance_to(11s);
  ASSERT_TRUE(eventually([&] { return holds(kFile, 1, r); }));
  EXPECT_EQ(holders(kFile)[0].since, since);
}

TEST_F(ReportsToServedDaemon, TheIdleReportFollowsTheLastRequestsEndWithinTenMilliseconds) {
  Reporter r(daemon.drive_socket());
  ASSERT_TRUE(eventually([&] { return activity().first; }));
  r.opens->request_began();
  ASSERT_TRUE(eventually([&] { return activity() == std::pair<bool, uint32_t>{true, 1}; }));
  const int64_t ended_at = r.clock->now();
  r.opens->request_ended();
  // While told busy the task looks every 10 ms; the first look after the end reports idle.
  ASSERT_TRUE(r.clock->await_alarm(10ms));
  r.clock->advance_to(10ms);
  EXPECT_TRUE(eventually([&] { return activity() == std::pair<bool, uint32_t>{true, 0}; }));
  EXPECT_LE(r.clock->now() - ended_at, std::chrono::nanoseconds(50ms).count());
  EXPECT_FALSE(r.opens->told_busy());
}

TEST_F(ReportsToServedDaemon, AnIdleShareSendsAHeartbeatEveryTenSeconds) {
  auto proxy = FaultProxy::start(daemon.home() + "/proxy.sock", daemon.drive_socket());
  ASSERT_TRUE(proxy.ok()) << proxy.error();
  Reporter r((*proxy)->path());
  ASSERT_TRUE(eventually([&] { return (*proxy)->answered(kOpReport) == 1; }));
  for (int beat = 1; beat <= 3; ++beat) {
    ASSERT_TRUE(r.clock->await_alarm(beat * 10s)) << beat;
    EXPECT_EQ(r.clock->alarms().front(), beat * 10s);  // nothing is due before the heartbeat
    r.clock->advance_to(beat * 10s);
    ASSERT_TRUE(eventually([&] { return (*proxy)->answered(kOpReport) == uint64_t(beat) + 1; })) << beat;
  }
  EXPECT_EQ((*proxy)->connections(), 1u);
}

TEST_F(ReportsToServedDaemon, AReportLostAfterTheDaemonAnsweredIsMadeUpByTheFullReportOfTheReconnect) {
  auto proxy = FaultProxy::start(daemon.home() + "/proxy.sock", daemon.drive_socket());
  ASSERT_TRUE(proxy.ok()) << proxy.error();
  Reporter r((*proxy)->path());
  ASSERT_TRUE(eventually([&] { return (*proxy)->answered(kOpReport) == 1; }));
  (*proxy)->set(kOpReport, FaultProxy::Fault::DropReply);
  OpenMark writer(r.opens, kFile, kOpenWrite);
  // The daemon took the report, then the connection closed under it, which ends the session.
  ASSERT_TRUE(eventually([&] { return (*proxy)->answered(kOpReport) == 2; }));
  ASSERT_TRUE(eventually([&] { return holders(kFile).empty(); }));
  (*proxy)->clear(kOpReport);
  ASSERT_TRUE(r.clock->await_alarm(1s));
  r.clock->advance_to(1s);
  ASSERT_TRUE(eventually([&] { return holds(kFile, 2, r); }));
  EXPECT_EQ((*proxy)->connections(), 2u);
}

// The records of a report request: (file, mode) in the order sent.
std::vector<std::pair<uint64_t, uint8_t>> records_of(const pelk::testing::PeerRequest& request) {
  wire::Body b(request.body);
  (void)b.u64();
  std::vector<std::pair<uint64_t, uint8_t>> out(b.u32().value());
  for (auto& [file, mode] : out) {
    file = b.u64().value();
    mode = b.u8().value();
    (void)b.u64();
  }
  return out;
}

TEST(ReportRefusals, RefusedReportsAreSaidOnceEachPausedSixtySecondsAndTheAcceptanceOnce) {
  pelk::testing::TempDir home("refusals");
  pelk::testing::FramePeer peer(home.join("peer.sock"));
  pelk::testing::StderrCapture err;
  std::optional<OpenMark> reader;
  Reporter r(peer.path(), [&](Reporter& made) { reader.emplace(made.opens, kFile, kOpenRead); });
  const std::string not_shown =
      "pelkos-smb: the daemon refused an open-file report; files open on this mount will NOT show as in use until "
      "it accepts one";
  const std::string again = "pelkos-smb: the daemon accepts open-file reports again; in-use state is live";
  const std::vector<std::pair<uint64_t, uint8_t>> everything = {{kFile, kOpenRead}};

  // Two refusals (the second's reason not UTF-8), each followed by a 60 s pause and a new
  // connection whose first report is full again; then acceptance.
  const std::pair<uint8_t, std::string> refusals[] = {{0xFF, "unknown opcode 0x15"}, {0xFA, "no\xFFway"}};
  const std::string said[] = {"pelkos-smb: open-file report refused: unknown opcode 0x15",
                              "pelkos-smb: open-file report refused: no\xEF\xBF\xBDway"};
  for (int i = 0; i < 2; ++i) {
    auto connection = peer.accept();
    ASSERT_TRUE(connection) << i;
    auto request = connection->read_request();
    ASSERT_TRUE(request) << i;
    EXPECT_EQ(request->op, kOpReport);
    EXPECT_EQ(records_of(*request), everything) << i;
    const std::string& reason = refusals[i].second;
    connection->send(refusals[i].first, {reinterpret_cast<const uint8_t*>(reason.data()), reason.size()});
    ASSERT_TRUE(eventually([&] { return err.count(said[i]) == 1; })) << i;
    const auto pause_ends = (i + 1) * 60s;
    ASSERT_TRUE(r.clock->await_alarm(pause_ends)) << i;
    EXPECT_FALSE(peer.connection_pending()) << i;  // nothing reconnects before the pause ends
    r.clock->advance_to(pause_ends);
    EXPECT_TRUE(connection->await_closed_by_link()) << i;
  }
  auto connection = peer.accept();
  ASSERT_TRUE(connection);
  auto request = connection->read_request();
  ASSERT_TRUE(request);
  EXPECT_EQ(records_of(*request), everything);
  connection->send(wire::kSuccess, {});
  ASSERT_TRUE(eventually([&] { return err.count(again) == 1; }));
  // The next report, the heartbeat, is accepted without a word.
  ASSERT_TRUE(r.clock->await_alarm(130s));
  r.clock->advance_to(130s);
  request = connection->read_request();
  ASSERT_TRUE(request);
  EXPECT_TRUE(records_of(*request).empty());
  connection->send(wire::kSuccess, {});
  ASSERT_TRUE(r.clock->await_alarm(140s));
  EXPECT_EQ(err.count(not_shown), 1u);
  EXPECT_EQ(err.count(again), 1u);
  EXPECT_EQ(err.count("open-file report refused"), 2u);
}

TEST(ReportConnects, WithoutADaemonTheTaskTriesAgainEveryTenSecondsSilently) {
  pelk::testing::TempDir home("no-daemon");
  pelk::testing::StderrCapture err;
  const std::string path = home.join("later.sock");
  Reporter r(path);
  for (int attempt = 1; attempt <= 3; ++attempt) {
    ASSERT_TRUE(r.clock->await_alarm(attempt * 10s)) << attempt;
    r.clock->advance_to(attempt * 10s);
  }
  // It reports once the socket is served, at the next try.
  ASSERT_TRUE(r.clock->await_alarm(40s));
  pelk::testing::FramePeer peer(path);
  EXPECT_FALSE(peer.connection_pending());
  r.clock->advance_to(40s);
  auto connection = peer.accept();
  ASSERT_TRUE(connection);
  auto request = connection->read_request();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->op, kOpReport);
  EXPECT_EQ(err.text(), "");
}

}  // namespace
}  // namespace pelk::smb::adapter
