// The exchange with the daemon, against a scripted frame peer on a clock the test moves: the
// deadline that progress moves, the reply cap, every refusal status, how failures are logged, and
// the wait for a daemon that is restarting.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <regex>

#include <fmt/format.h>

#include "daemon/service/serve/wire/put.h"
#include "smb/adapter/link/daemon.h"
#include "smb/adapter/link/errors.h"
#include "smb/server/testing/manual_timer_clock.h"
#include "testing/eventually.h"
#include "testing/frame_peer.h"
#include "testing/frame_peer_runner.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter {
namespace {

using namespace std::chrono_literals;
using smb::testing::ManualTimerClock;
using pelk::testing::FramePeer;
using pelk::testing::LinkRunner;
using pelk::testing::PeerFrame;

struct CountingBoard final : BoardHook {
  std::atomic<int> written{0};
  void write_out() override { ++written; }
};

Bytes progress_body(uint64_t count, uint8_t phase) {
  Bytes b;
  wire::put_u64(b, count);
  wire::put_u8(b, phase);
  return b;
}

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

class Exchange : public ::testing::Test {
 protected:
  pelk::testing::TempDir dir{"link"};
  FramePeer peer{dir.join("d.sock")};
  std::shared_ptr<ManualTimerClock> clock = ManualTimerClock::make();
  std::shared_ptr<CountingBoard> board = std::make_shared<CountingBoard>();
  std::shared_ptr<Daemon> daemon = Daemon::make({peer.path(), "share", clock, board});
  std::shared_ptr<ProgressRecord> progress = std::make_shared<ProgressRecord>();
  std::atomic<bool> reached{false};
  LinkRunner runner;

  // A commit under the given limit, its connection accepted and its request read.
  std::pair<std::shared_ptr<pelk::testing::Pending<SmbResult<Bytes>>>, FramePeer::Connection> commit(
      std::chrono::seconds limit) {
    auto pending = runner.start(daemon->call_reporting(14, text("commit"), limit, reached, progress));
    auto conn = peer.accept();
    if (!conn) throw std::runtime_error("the link never connected");
    auto request = conn->read_request();
    if (!request || request->op != 14 || request->body != text("commit")) throw std::runtime_error("bad request");
    return {pending, std::move(*conn)};
  }

  void progress_frame(FramePeer::Connection& conn, uint64_t count, uint8_t phase) {
    conn.send(0x81, progress_body(count, phase));
  }

  // The call is still running a second before `at` and has timed out at `at` (seconds from the
  // clock's start, where the calls begin).
  void expect_timeout_at(pelk::testing::Pending<SmbResult<Bytes>>& pending, std::chrono::seconds at) {
    clock->advance_to(at - 1s);
    // The timer re-arms for `at` only after it has seen the clock a second before.
    ASSERT_TRUE(clock->await_alarm(at));
    EXPECT_FALSE(pending.done()) << "timed out before " << at.count() << " s";
    clock->advance_to(at);
    auto& result = pending.get();
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().io_text().starts_with("daemon timed out [op ")) << result.error().io_text();
  }
};

TEST_F(Exchange, ACommitWhoseProgressKeepsGrowingIsNotTimedOutHoweverLongItRuns) {
  auto [pending, conn] = commit(30s);
  for (uint64_t i = 1; i <= 14; ++i) {
    progress_frame(conn, i * 1000, 0);
    ASSERT_TRUE(pelk::testing::eventually([&] { return progress->high_water() == i * 1000; }));
    clock->advance(5s);
  }
  EXPECT_FALSE(pending->done()) << "70 s of growing progress must keep the commit alive";
  conn.send(0x80, text("done"));
  ASSERT_TRUE(pending->get().ok()) << pending->get().error().debug();
  EXPECT_EQ(*pending->get(), text("done"));
  EXPECT_TRUE(reached.load());
}

TEST_F(Exchange, ProgressThatStopsGrowingTimesOutThirtySecondsAfterItsLastGrowth) {
  pelk::testing::StderrCapture err;
  auto [pending, conn] = commit(30s);
  for (uint64_t i = 1; i <= 3; ++i) {
    progress_frame(conn, i, 0);
    ASSERT_TRUE(pelk::testing::eventually([&] { return progress->high_water() == i; }));
    if (i < 3) clock->advance(5s);
  }
  // The last growth was at 10 s; the same count again, and a smaller one, move nothing.
  for (auto at : {15s, 20s, 25s, 30s, 35s}) {
    clock->advance_to(at);
    progress_frame(conn, at == 25s ? 1 : 3, 0);
  }
  expect_timeout_at(*pending, 40s);
  EXPECT_EQ(err.count("FAILED"), 1u);
  EXPECT_EQ(err.count("class=transport]: daemon timed out"), 1u);
}

TEST_F(Exchange, WaitingForItsTurnToInstallGetsTheCallsOwnLimitAndWritesOutTheBoard) {
  auto [pending, conn] = commit(45s);
  progress_frame(conn, 100, 0);
  ASSERT_TRUE(pelk::testing::eventually([&] { return progress->high_water() == 100; }));
  clock->advance_to(10s);
  progress_frame(conn, 100, 1);  // the same count in another phase is progress
  ASSERT_TRUE(pelk::testing::eventually([&] { return board->written.load() == 1; }));
  clock->advance_to(20s);
  progress_frame(conn, 100, 1);
  expect_timeout_at(*pending, 55s);
  EXPECT_EQ(board->written.load(), 1);
  EXPECT_EQ(progress->high_water(), 100u) << "phase 1 counts bytes staged, not bytes read: the record keeps its own";
}

TEST_F(Exchange, AProgressFrameShorterThanEightBytesCountsAsNoBytesInPhaseZero) {
  auto [pending, conn] = commit(45s);
  progress_frame(conn, 50, 1);
  conn.send(0x81, Bytes(7, 0xFF));
  ASSERT_TRUE(pelk::testing::eventually([&] { return board->written.load() == 1; }))
      << "the short frame is a change of phase, from 1 to 0";
  EXPECT_EQ(progress->high_water(), 0u);
  clock->advance_to(10s);
  progress_frame(conn, 1, 0);  // grows from 0
  ASSERT_TRUE(pelk::testing::eventually([&] { return progress->high_water() == 1; }));
  expect_timeout_at(*pending, 40s);
  EXPECT_EQ(board->written.load(), 1);
}

Bytes frame_bytes(uint8_t status, const Bytes& body) {
  Bytes out{status};
  wire::put_u32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// However the frames arrive, run together in one write or cut anywhere, the link takes each one
// whole: progress frames and the reply after them in one piece, a short reply a byte at a time, and
// a long reply in writes that straddle every boundary of the link's reads.
TEST_F(Exchange, FramesRunTogetherOrCutAnywhereAreEachTakenWhole) {
  {
    auto [pending, conn] = commit(30s);
    Bytes together = frame_bytes(0x81, progress_body(10, 0));
    const Bytes more = frame_bytes(0x81, progress_body(20, 0));
    const Bytes reply = frame_bytes(0x80, text("committed"));
    together.insert(together.end(), more.begin(), more.end());
    together.insert(together.end(), reply.begin(), reply.end());
    conn.send_bytes(together, together.size());
    ASSERT_TRUE(pending->get().ok()) << pending->get().error().debug();
    EXPECT_EQ(*pending->get(), text("committed"));
    EXPECT_EQ(progress->high_water(), 20u);
  }
  {
    auto pending = runner.start(daemon->call(2, text("q")));
    auto conn = peer.accept();
    ASSERT_TRUE(conn && conn->read_request());
    conn->send_bytes(frame_bytes(0x80, text("slowly")), 1);
    ASSERT_TRUE(pending->get().ok()) << pending->get().error().debug();
    EXPECT_EQ(*pending->get(), text("slowly"));
  }
  for (size_t step : {size_t{1000}, size_t{65536 - 3}, size_t{65536 + 7}}) {
    auto pending = runner.start(daemon->call(4, text("r")));
    auto conn = peer.accept();
    ASSERT_TRUE(conn && conn->read_request());
    Bytes big(300'000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 31 + i / 977);
    conn->send_bytes(frame_bytes(0x80, big), step);
    ASSERT_TRUE(pending->get().ok()) << pending->get().error().debug();
    EXPECT_TRUE(*pending->get() == big) << "in writes of " << step;
  }
}

TEST_F(Exchange, AReplyReadyAsTheTimerFiresIsTaken) {
  auto pending = runner.start(daemon->call(2, text("q")));
  auto conn = peer.accept();
  ASSERT_TRUE(conn);
  ASSERT_TRUE(conn->read_request());
  clock->advance_to(29s);
  ASSERT_TRUE(clock->await_alarm(30s));
  conn->send(0x80, text("in time"));
  clock->advance_to(30s);
  ASSERT_TRUE(pending->get().ok()) << pending->get().error().debug();
  EXPECT_EQ(*pending->get(), text("in time"));
}

TEST_F(Exchange, AReplyLongerThanTheCapIsRefusedUnreadAndOneAtTheCapIsRead) {
  pelk::testing::StderrCapture err;
  {
    auto pending = runner.start(daemon->call(3, {}));
    auto conn = peer.accept();
    ASSERT_TRUE(conn && conn->read_request());
    conn->send(PeerFrame{0x80, {}, 67'108'865});  // the header alone: a link that read on would wait
    auto& result = pending->get();
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().io_text().starts_with("invalid daemon reply [op ")) << result.error().io_text();
    EXPECT_EQ(err.count("class=transport]: invalid daemon reply"), 1u);
    EXPECT_TRUE(conn->await_closed_by_link());
  }
  {
    auto pending = runner.start(daemon->call(3, {}));
    auto conn = peer.accept();
    ASSERT_TRUE(conn && conn->read_request());
    Bytes big(67'108'864, 0x5A);
    conn->send(0x80, big);
    auto& result = pending->get();
    ASSERT_TRUE(result.ok()) << result.error().debug();
    EXPECT_EQ(result->size(), big.size());
  }
}

TEST_F(Exchange, EachRefusalStatusBecomesItsErrorKindAndIsLoggedOnceAsARefusal) {
  struct Case {
    uint8_t status;
    SmbError::Kind kind;
    std::string io_text;  // for Io
    int detail;           // 0 none, 1 NoItem, 2 Stale kept, 3 Stale not kept
    bool reached_after;
  };
  const Case cases[] = {
      {0xF6, SmbError::Sharing, "", 0, true},
      {0xF7, SmbError::Io, "daemon refused op 2: why f7", 1, true},
      {0xF8, SmbError::DiskFull, "", 0, false},
      {0xF9, SmbError::Io, "replaced under an open handle: why f9", 0, true},
      {0xFA, SmbError::Offline, "", 0, true},
      {0xFB, SmbError::Io, "why fb", 2, false},
      {0xFC, SmbError::Io, "why fc", 3, false},
      {0xFD, SmbError::NotEmpty, "", 0, true},
      {0xFE, SmbError::Io, "daemon refused op 2: why fe", 0, false},
      {0xFF, SmbError::Io, "daemon refused op 2: why ff", 0, true},
      {0x42, SmbError::Io, "daemon refused op 2: why 42", 0, true},
  };
  peer.answer_each([](const pelk::testing::PeerRequest& r) {
    const uint8_t status = r.body.at(0);
    return std::vector<PeerFrame>{{status, text(fmt::format("why {:02x}", status))}};
  });
  pelk::testing::StderrCapture err;
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("status {:#x}", c.status));
    std::atomic<bool> flag{false};
    const auto result = runner.run(daemon->call_tracked(2, Bytes{c.status}, 30s, flag));
    ASSERT_FALSE(result.ok());
    const SmbError& e = result.error();
    EXPECT_EQ(e.kind(), c.kind) << e.debug();
    if (c.kind == SmbError::Io) {
      EXPECT_EQ(e.io_kind(), SmbError::IoKind::Other);
      EXPECT_EQ(e.io_text(), c.io_text);
    }
    EXPECT_EQ(e.io_detail<NoItem>() != nullptr, c.detail == 1);
    if (c.detail == 1) {
      EXPECT_EQ(e.io_detail<NoItem>()->message, c.io_text);
    }
    EXPECT_EQ(e.io_detail<Stale>() != nullptr, c.detail >= 2);
    if (c.detail >= 2) {
      EXPECT_EQ(e.io_detail<Stale>()->kept, c.detail == 2);
    }
    EXPECT_EQ(flag.load(), c.reached_after);
    EXPECT_EQ(err.count(fmt::format("pelkos-smb: daemon refused op 2: why {:02x}", c.status)), 1u);
  }
  EXPECT_EQ(err.count("FAILED"), 0u) << "a refusal is logged once, as the refusal";
  EXPECT_EQ(err.lines().size(), std::size(cases));
}

TEST_F(Exchange, ARefusalsReasonIsItsFirst512BytesWithBadUtf8Replaced) {
  Bytes reason(600, 'r');
  reason[1] = 0xC3;  // a lead byte with no continuation
  peer.answer_each([&](const pelk::testing::PeerRequest&) { return std::vector<PeerFrame>{{0xFF, reason}}; });
  pelk::testing::StderrCapture err;
  const auto result = runner.run(daemon->call(2, {}));
  ASSERT_FALSE(result.ok());
  const std::string expected = "daemon refused op 2: r\xEF\xBF\xBD" + std::string(510, 'r');
  EXPECT_EQ(result.error().io_text(), expected);
  EXPECT_EQ(err.lines(), std::vector<std::string>{"pelkos-smb: " + expected});
}

// Requests that only read travel on a connection an earlier one left at a frame's end; anything
// that changes the drive gets a fresh connection, so its outcome is never mixed up with the end
// of a kept one.
TEST_F(Exchange, ReadingRequestsReuseOneConnectionAndChangesConnectAfresh) {
  auto first = runner.start(daemon->call(32, text("look")));
  auto conn = peer.accept();
  ASSERT_TRUE(conn);
  auto request = conn->read_request();
  ASSERT_TRUE(request && request->op == 32);
  conn->send(0x80, text("found"));
  ASSERT_TRUE(first->get().ok()) << first->get().error().debug();

  const uint8_t reading[] = {2, 3, 4, 16, 17, 30, 38, 8, 15};
  for (uint8_t op : reading) {
    SCOPED_TRACE(fmt::format("op {}", op));
    auto pending = runner.start(daemon->call(op, text("again")));
    auto next = conn->read_request();
    ASSERT_TRUE(next && next->op == op && next->body == text("again"));
    // A refusal ends its frame too: the connection is left whole for the next request.
    conn->send(op == 16 ? 0xF7 : 0x80, text("answer"));
    EXPECT_EQ(pending->get().ok(), op != 16);
  }
  EXPECT_FALSE(peer.connection_pending());

  const uint8_t changing[] = {11, 12, 13, 14, 18, 20, 37, 44, 40};
  for (uint8_t op : changing) {
    SCOPED_TRACE(fmt::format("op {}", op));
    auto pending = runner.start(daemon->call(op, text("change")));
    auto fresh = peer.accept();
    ASSERT_TRUE(fresh) << "a change must not travel on a kept connection";
    auto got = fresh->read_request();
    ASSERT_TRUE(got && got->op == op);
    fresh->send(0x80, text("done"));
    ASSERT_TRUE(pending->get().ok()) << pending->get().error().debug();
    EXPECT_TRUE(fresh->await_closed_by_link()) << "nor be kept after it";
  }
  EXPECT_EQ(daemon->kept_connections(), 1u);
}

TEST_F(Exchange, AKeptConnectionThatEndedIsReplacedAndTheRequestAnsweredOnce) {
  pelk::testing::StderrCapture err;
  auto keep = [&] {
    auto pending = runner.start(daemon->call(2, text("keep")));
    auto conn = peer.accept();
    if (!conn || !conn->read_request()) throw std::runtime_error("no first request");
    conn->send(0x80, text("kept"));
    if (!pending->get().ok()) throw std::runtime_error("the first request failed");
    return std::move(*conn);
  };
  struct Case {
    const char* name;
    bool reads_first;  // the daemon takes the request before the connection ends
  };
  for (const Case c : {Case{"closed while it waited", false}, Case{"closed under the request", true}}) {
    SCOPED_TRACE(c.name);
    auto kept = keep();
    if (!c.reads_first) kept.close();
    auto pending = runner.start(daemon->call(32, text("ask")));
    if (c.reads_first) {
      auto asked = kept.read_request();
      ASSERT_TRUE(asked && asked->op == 32);
      kept.close();
    }
    auto fresh = peer.accept();
    ASSERT_TRUE(fresh);
    auto again = fresh->read_request();
    ASSERT_TRUE(again && again->op == 32 && again->body == text("ask"));
    fresh->send(0x80, text("answered"));
    ASSERT_TRUE(pending->get().ok()) << pending->get().error().debug();
    EXPECT_EQ(*pending->get(), text("answered"));
  }
  EXPECT_EQ(err.count("FAILED"), 0u) << err.text();

  // A kept connection that ends under a second attempt is a failure like any other.
  auto kept = keep();
  auto pending = runner.start(daemon->call(2, text("ask")));
  ASSERT_TRUE(kept.read_request());
  kept.close();
  auto fresh = peer.accept();
  ASSERT_TRUE(fresh && fresh->read_request());
  fresh->close();
  ASSERT_FALSE(pending->get().ok());
  EXPECT_EQ(err.count("FAILED"), 1u);
}

TEST_F(Exchange, OnlyAConnectionLeftAtAFramesEndIsKeptAndOnlyAFew) {
  // A reply cut short by the cap is not at a frame's end: the link closes it.
  {
    auto pending = runner.start(daemon->call(3, {}));
    auto conn = peer.accept();
    ASSERT_TRUE(conn && conn->read_request());
    pelk::testing::StderrCapture err;
    conn->send(PeerFrame{0x80, {}, 67'108'865});
    ASSERT_FALSE(pending->get().ok());
    EXPECT_TRUE(conn->await_closed_by_link());
    EXPECT_EQ(daemon->kept_connections(), 0u);
  }
  // Reads at once each take a connection; when they end, no more than the cap wait.
  std::vector<std::shared_ptr<pelk::testing::Pending<SmbResult<Bytes>>>> reads;
  std::vector<FramePeer::Connection> conns;
  for (size_t i = 0; i < Daemon::kKeptConnections + 2; ++i) {
    reads.push_back(runner.start(daemon->call(4, text("read"))));
    auto conn = peer.accept();
    ASSERT_TRUE(conn && conn->read_request());
    conns.push_back(std::move(*conn));
  }
  for (size_t i = 0; i < conns.size(); ++i) {
    conns[i].send(0x80, text("bytes"));
    ASSERT_TRUE(reads[i]->get().ok());
  }
  EXPECT_EQ(daemon->kept_connections(), Daemon::kKeptConnections);
  for (size_t i = Daemon::kKeptConnections; i < conns.size(); ++i)
    EXPECT_TRUE(conns[i].await_closed_by_link()) << "connection " << i << " ended past the cap";
}

TEST(ExchangeFailures, AMissingSocketFailsWithIdsThatShareTheirTagAndCountUp) {
  pelk::testing::TempDir dir("link");
  auto daemon = Daemon::at(dir.join("none.sock"));
  LinkRunner runner;
  pelk::testing::StderrCapture err;
  std::vector<std::string> errors;
  for (int i = 0; i < 2; ++i) {
    const auto result = runner.run(daemon->metadata(7));
    ASSERT_FALSE(result.ok());
    errors.push_back(result.error().io_text());
  }
  const auto lines = err.lines();
  ASSERT_EQ(lines.size(), 2u);
  const std::regex failed(R"(pelkos-smb: op 2 FAILED \[op=([0-9a-f]{12}) class=transport\]: connect (.*): (.*))");
  std::vector<uint64_t> ids;
  for (size_t i = 0; i < 2; ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, failed)) << lines[i];
    EXPECT_EQ(m[2].str(), dir.join("none.sock"));
    ids.push_back(std::stoull(m[1].str(), nullptr, 16));
    EXPECT_EQ(errors[i], fmt::format("connect {}: {} [op {}, class transport]", m[2].str(), m[3].str(), m[1].str()));
  }
  EXPECT_EQ(ids[0] >> 24, ids[1] >> 24) << "one tag per process";
  EXPECT_EQ((ids[1] & 0xFFFFFF), (ids[0] & 0xFFFFFF) + 1);
}

// A daemon between a kill and its restart: the socket it left behind refuses connections, or it is
// gone while the new daemon binds its own.
enum class NoDaemon { Refusing, Gone };

// What a killed daemon leaves at `path`: a socket file nobody listens on.
void leave_dead_socket(const std::string& path) {
  platform::Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.data(), path.size());
  if (!fd.valid() || ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    throw std::runtime_error("could not leave a dead socket at " + path);
  }
}

// A drive's link to a daemon that is not there yet, on a clock the test moves; every call starts at
// the clock's start.
struct Restarting {
  explicit Restarting(NoDaemon absent) {
    if (absent == NoDaemon::Refusing) leave_dead_socket(path);
  }
  std::shared_ptr<Daemon> link(std::chrono::nanoseconds restart_wait) const {
    Daemon::Options options{path, "share", clock, nullptr};
    options.restart_wait = restart_wait;
    return Daemon::make(std::move(options));
  }
  pelk::testing::TempDir dir{"restart"};
  std::string path = dir.join("d.sock");
  std::shared_ptr<ManualTimerClock> clock = ManualTimerClock::make();
  std::shared_ptr<Daemon> daemon = link(Daemon::kRestartWait);
  LinkRunner runner;
};

// The failure's text without the id that local_failure gives each one.
std::string without_failure_id(const SmbError& error) {
  return std::regex_replace(error.io_text(), std::regex(R"( \[op [0-9a-f]{12}, class transport\]$)"), "");
}

TEST(DaemonRestart, ARequestThatFindsNoDaemonIsServedOnceTheDaemonIsBack) {
  for (const NoDaemon absent : {NoDaemon::Refusing, NoDaemon::Gone}) {
    SCOPED_TRACE(absent == NoDaemon::Refusing ? "its socket refuses" : "its socket is gone");
    Restarting r(absent);
    pelk::testing::StderrCapture err;
    auto pending = r.runner.start(r.daemon->call(2, text("q")));
    // Each try finds no daemon and sets the next one a look later.
    for (auto look : {50ms, 100ms}) {
      ASSERT_TRUE(r.clock->await_alarm(look)) << "the link did not wait for the daemon";
      r.clock->advance_to(look);
    }
    ASSERT_TRUE(r.clock->await_alarm(150ms));
    EXPECT_FALSE(pending->done());
    FramePeer restarted(r.path);
    r.clock->advance_to(150ms);
    auto conn = restarted.accept();
    ASSERT_TRUE(conn) << "the link did not try again once the daemon listened";
    auto request = conn->read_request();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->op, 2);
    conn->send(0x80, text("item"));
    ASSERT_TRUE(pending->get().ok()) << pending->get().error().debug();
    EXPECT_EQ(*pending->get(), text("item"));
    EXPECT_EQ(err.count("FAILED"), 0u) << err.text();
  }
}

TEST(DaemonRestart, ADaemonStillAbsentWhenTheWaitEndsFailsAsAbsentOneDoesAtOnce) {
  for (const NoDaemon absent : {NoDaemon::Refusing, NoDaemon::Gone}) {
    SCOPED_TRACE(absent == NoDaemon::Refusing ? "its socket refuses" : "its socket is gone");
    Restarting r(absent);
    auto at_once = r.runner.run(r.link(0s)->call(2, text("q")));
    ASSERT_FALSE(at_once.ok());
    pelk::testing::StderrCapture err;
    auto pending = r.runner.start(r.daemon->call(2, text("q")));
    ASSERT_TRUE(r.clock->await_alarm(50ms));
    r.clock->advance_to(Daemon::kRestartWait - 50ms);
    ASSERT_TRUE(r.clock->await_alarm(Daemon::kRestartWait)) << "the last try comes as the wait ends";
    EXPECT_FALSE(pending->done());
    r.clock->advance_to(Daemon::kRestartWait);
    auto& result = pending->get();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().io_kind(),
              absent == NoDaemon::Refusing ? SmbError::IoKind::ConnectionRefused : SmbError::IoKind::NotFound);
    EXPECT_EQ(without_failure_id(result.error()), without_failure_id(at_once.error()));
    EXPECT_EQ(err.count("pelkos-smb: op 2 FAILED"), 1u) << err.text();
  }
}

// Once a request has left, its daemon may have acted on it: a connection that ends before the
// answer fails the request, which is never sent again, however the first connect went.
TEST(DaemonRestart, ARequestCutAfterItWasSentIsNotSentAgain) {
  for (const uint8_t op : {uint8_t{11}, uint8_t{14}}) {
    SCOPED_TRACE(fmt::format("op {}", op));
    Restarting r(NoDaemon::Refusing);
    std::atomic<bool> reached{false};
    auto pending = r.runner.start(r.daemon->call_tracked(op, text("change"), 30s, reached));
    ASSERT_TRUE(r.clock->await_alarm(50ms));
    FramePeer restarted(r.path);
    r.clock->advance_to(50ms);
    auto conn = restarted.accept();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(conn->read_request());
    conn->close();
    auto& result = pending->get();
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(reached.load()) << "the outcome is unknown to the caller";
    r.clock->advance_to(Daemon::kRestartWait + 1s);
    EXPECT_FALSE(restarted.connection_pending()) << "the request was sent again";
  }
}

TEST_F(Exchange, AnOperationTheLinkDoesNotSendIsRefusedWithoutConnectingOrLogging) {
  pelk::testing::StderrCapture err;
  const auto result = runner.run(daemon->call_tracked(9, {}, 30s, reached));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), SmbError(SmbError::AccessDenied));
  EXPECT_FALSE(reached.load());
  EXPECT_FALSE(peer.connection_pending());
  EXPECT_TRUE(err.text().empty()) << err.text();
}

}  // namespace
}  // namespace pelk::smb::adapter
