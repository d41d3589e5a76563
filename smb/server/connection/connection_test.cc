// One connection served end to end over a loopback socket, with a stub frame runner in place of
// the dispatcher: what reaches the peer, what the reader drops, how the writer ends.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <fstream>
#include <set>
#include <chrono>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/strand.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include "smb/server/connection/serve_connection.h"
#include "smb/server/state/connection.h"
#include "smb/server/state/server_state.h"
#include "smb/server/state/session.h"
#include "smb/server/state/share_bindings.h"
#include "smb/server/state/tree_connect.h"
#include "smb/server/testing/counting_backend.h"
#include "smb/server/testing/log_capture.h"
#include "smb/server/testing/noted_handle.h"
#include "smb/server/testing/operation_script.h"
#include "smb/server/testing/request_frames.h"
#include "smb/server/testing/served_connection.h"
#include "testing/eventually.h"

namespace pelk::smb {
namespace {

using pelk::testing::eventually;
using testing::framed;
using testing::on_file;
using tcp = asio::ip::tcp;

const FileId kF1{1, 1};

uint64_t mid_of(const Bytes& frame) { return Smb2Header::parse(frame)->header.message_id; }

// A response naming the request by its message id, `size` bytes long.
Bytes response_to(uint64_t mid, size_t size = 8) {
  Bytes b(std::max<size_t>(size, 8), 0);
  for (int i = 0; i < 8; ++i) b[i] = uint8_t(mid >> (8 * i));
  return b;
}

std::set<uint64_t> mids_of(const std::vector<Bytes>& responses) {
  std::set<uint64_t> mids;
  for (const Bytes& r : responses) mids.insert(r.size() >= 8 ? r[0] | uint64_t(r[1]) << 8 : 0);
  return mids;
}

// A WRITE runs held at a gate while two READs of its open wait behind it; then the peer ends the
// stream one way or another.
struct EndCase {
  std::string name;
  Bytes ending;  // sent after the frames; empty: a half-close
  std::string line;
};

TEST(ConnectionEnd, DropsQueuedReadsAndStillAnswersTheRunningWrite) {
  const std::vector<EndCase> cases = {
      {"half-close", {}, "client closed connection"},
      {"bad first byte", {0x85, 0, 0, 0}, "pelkos-smb: ERROR frame read error error=\"malformed wire frame: NetBIOS"},
  };
  for (const EndCase& c : cases) {
    testing::LogCapture log;
    testing::ServedConnection h;
    testing::Hold gate;
    std::atomic<int> reads_run{0};
    h.config.reader.runner = [&](FrameJob job) -> asio::awaitable<FrameOutcome> {
      const uint64_t mid = mid_of(job.frame);
      if (Smb2Header::parse(job.frame)->header.command == Command::Write) co_await gate.pass();
      else ++reads_run;
      co_await job.writer.send(response_to(mid));
      co_return FrameOutcome{};
    };
    h.serve();
    h.send(framed(on_file(Command::Write, kF1, 1)));
    ASSERT_TRUE(gate.await_waiting(1, std::chrono::seconds(60))) << c.name;
    h.send(framed(on_file(Command::Read, kF1, 2)));
    h.send(framed(on_file(Command::Read, kF1, 3)));
    if (c.ending.empty()) h.sockets.client.shutdown(tcp::socket::shutdown_send);
    else h.send(c.ending);
    ASSERT_TRUE(log.await_count(c.line, 1)) << c.name;
    gate.release();
    EXPECT_EQ(mids_of(h.read_to_end()), std::set<uint64_t>{1}) << c.name;
    EXPECT_EQ(reads_run.load(), 0) << c.name;
    ASSERT_TRUE(eventually([&] { return h.served.load(); })) << c.name;
    EXPECT_EQ(h.result.has_value(), !c.ending.empty()) << c.name;
  }
}

TEST(ConnectionEnd, AFrameThatEndsTheConnectionStopsReading) {
  testing::LogCapture log;
  testing::ServedConnection h;
  std::atomic<int> ran{0};
  h.config.reader.runner = [&](FrameJob job) -> asio::awaitable<FrameOutcome> {
    ++ran;
    co_return FrameOutcome{std::nullopt, mid_of(job.frame) == 1};
  };
  h.serve();
  h.send(framed(on_file(Command::Write, kF1, 1)));
  EXPECT_TRUE(h.read_to_end().empty());
  ASSERT_TRUE(eventually([&] { return h.served.load(); }));
  EXPECT_FALSE(h.result.has_value()) << "no read error";
  EXPECT_EQ(log.count("ERROR"), 0u);
}

TEST(ConnectionEnd, AFrameBehindACommitIsAnsweredPendingUntilItRuns) {
  testing::LogCapture log;
  testing::ServedConnection h;
  h.config.reader.interim_bytes = [](Connection&, const Smb2Header& r, uint64_t id) -> asio::awaitable<Bytes> {
    Bytes interim = {uint8_t(r.message_id), 0xAA, uint8_t(id)};
    co_return interim;
  };
  testing::Hold commit;
  h.config.reader.runner = [&](FrameJob job) -> asio::awaitable<FrameOutcome> {
    const uint64_t mid = mid_of(job.frame);
    if (mid == 1) {
      // The CLOSE starts committing and leaves its lane.
      job.conn->detach_tx.get()->send(job.task_id);
      co_await commit.pass();
    }
    Bytes final_answer = {uint8_t(mid), 0xF0, uint8_t(job.interim_async_id.value_or(0))};
    co_await job.writer.send(std::move(final_answer));
    co_return FrameOutcome{};
  };
  h.serve();
  h.send(framed(on_file(Command::Close, kF1, 1)));
  ASSERT_TRUE(commit.await_waiting(1, std::chrono::seconds(60)));
  h.send(framed(on_file(Command::Write, kF1, 2)));
  // The WRITE was queued with the clock at its start: its first interim is due 250 ms on, the
  // next 15 s after that.
  using std::chrono::milliseconds;
  ASSERT_TRUE(h.clock->await_alarm(milliseconds(250)));
  h.clock->advance_to(milliseconds(250));
  auto interims = h.read_to_end(1);
  ASSERT_TRUE(h.clock->await_alarm(milliseconds(15'250)));
  h.clock->advance_to(milliseconds(15'250));
  for (Bytes& again : h.read_to_end(1)) interims.push_back(std::move(again));
  EXPECT_EQ(interims, (std::vector<Bytes>{{2, 0xAA, 1}, {2, 0xAA, 1}})) << "the same interim again after 15 s";
  commit.release();
  const auto finals = h.read_to_end(2);
  EXPECT_EQ(std::set<Bytes>(finals.begin(), finals.end()), (std::set<Bytes>{{1, 0xF0, 0}, {2, 0xF0, 1}}))
      << "the final answer carries the interim's AsyncId";
  EXPECT_EQ(log.count("WARN waited 250ms behind a commit; answered STATUS_PENDING cmd=Write mid=2 async_id=1"), 1u);
}

TEST(Writer, SendersWaitAt64AndNothingIsDropped) {
  testing::ServedConnection h;
  // Far smaller than one message, so the writer holds the first while 64 wait in the channel.
  const int small = 64 * 1024;
  setsockopt(h.sockets.client.native_handle(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  setsockopt(h.sockets.server.native_handle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  std::atomic<int> sent{0};
  h.config.reader.runner = [&](FrameJob job) -> asio::awaitable<FrameOutcome> {
    if (co_await job.writer.send(response_to(mid_of(job.frame), 1 << 20))) ++sent;
    co_return FrameOutcome{};
  };
  h.serve();
  // Reads of distinct opens all run at once.
  for (uint64_t m = 1; m <= 70; ++m) h.send(framed(on_file(Command::Read, FileId{m, m}, m)));
  // One message in the writer's hands, 64 in the channel; the other senders wait.
  ASSERT_TRUE(eventually([&] { return sent.load() >= 65; })) << sent.load();
  EXPECT_LT(sent.load(), 70);
  // (A half-close now would abort the waiting reads, so the peer reads first.)
  std::set<uint64_t> all;
  for (uint64_t m = 1; m <= 70; ++m) all.insert(m);
  EXPECT_EQ(mids_of(h.read_to_end(70)), all);
}

TEST(Writer, AWriteWithoutProgressFor60sEndsTheConnection) {
  testing::LogCapture log;
  testing::ServedConnection h;
  std::atomic<int> refused{0};
  h.config.reader.runner = [&](FrameJob job) -> asio::awaitable<FrameOutcome> {
    // More than the socket buffers hold, to a peer that never reads.
    co_await job.writer.send(response_to(1, 8 << 20));
    while (co_await job.writer.send(response_to(2))) {
    }
    ++refused;
    co_return FrameOutcome{};
  };
  h.serve();
  h.send(framed(on_file(Command::Write, kF1, 1)));
  ASSERT_TRUE(eventually([&] {
    h.clock->advance(std::chrono::seconds(61));
    return log.count("socket write made no progress") > 0;
  }));
  ASSERT_TRUE(eventually([&] { return h.served.load(); }));
  EXPECT_EQ(refused.load(), 1) << "the waiting sender was released";
  EXPECT_EQ(log.count("ERROR writer task: socket write made no progress; ending the connection stalled_ms=60000"), 1u);
}

TEST(Writer, AMessageTooLargeToFrameEndsTheConnectionInstead) {
  testing::LogCapture log;
  testing::ServedConnection h;
  h.config.reader.runner = [&](FrameJob job) -> asio::awaitable<FrameOutcome> {
    co_await job.writer.send(Bytes(size_t(1) << 24, 0));
    co_return FrameOutcome{};
  };
  h.serve();
  h.send(framed(on_file(Command::Write, kF1, 1)));
  EXPECT_TRUE(h.read_to_end().empty()) << "nothing with a wrapped length reached the peer";
  ASSERT_TRUE(eventually([&] { return h.served.load(); }));
  EXPECT_EQ(log.count("ERROR writer task: message too large to frame; ending the connection len=16777216"), 1u);
}

long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

TEST(Caps, A16MiBFrameBeforeLoginClosesAfterFourBytes) {
  testing::LogCapture log;
  testing::ServedConnection h;
  std::atomic<int> ran{0};
  h.config.reader.runner = [&](FrameJob) -> asio::awaitable<FrameOutcome> {
    ++ran;
    co_return FrameOutcome{};
  };
  const long before = resident_kib();
  h.serve();
  h.send({0x00, 0xFF, 0xFF, 0xFF});
  EXPECT_TRUE(h.read_to_end().empty());
  ASSERT_TRUE(eventually([&] { return h.served.load(); }));
  EXPECT_EQ(ran.load(), 0);
  EXPECT_LT(resident_kib() - before, 8 * 1024) << "the body's 16 MiB were never taken";
  EXPECT_EQ(log.count("WARN frame longer than this connection may send; closing the connection len=16777215 limit=69632"), 1u);
}

struct LimitCase {
  std::string name;
  bool session;
  size_t length;
  bool read;
};

TEST(Caps, TheFrameLimitFollowsTheSession) {
  const std::vector<LimitCase> cases = {
      {"68 KiB before login", false, 68 * 1024, true},
      {"a byte more before login", false, 68 * 1024 + 1, false},
      {"max_write and headroom with a session", true, (1 << 20) + 64 * 1024, true},
      {"a byte more with a session", true, (1 << 20) + 64 * 1024 + 1, false},
  };
  for (const LimitCase& c : cases) {
    testing::LogCapture log;
    testing::ServedConnection h;
    if (c.session) h.conn->sessions.write()->emplace(1, make_session(Identity{}, 1, SecretKey{}, SecretKey{}));
    std::atomic<int> ran{0};
    h.config.reader.runner = [&](FrameJob) -> asio::awaitable<FrameOutcome> {
      ++ran;
      co_return FrameOutcome{};
    };
    h.serve();
    Bytes frame = on_file(Command::Write, kF1, 1);
    frame.resize(c.length);
    h.send(framed(frame));
    std::error_code ec;
    h.sockets.client.shutdown(tcp::socket::shutdown_send, ec);
    h.read_to_end();
    ASSERT_TRUE(eventually([&] { return h.served.load(); })) << c.name;
    EXPECT_EQ(ran.load(), c.read ? 1 : 0) << c.name;
    EXPECT_EQ(log.count("frame longer than this connection may send"), c.read ? 0u : 1u) << c.name;
  }
}

struct QueueCase {
  std::string name;
  bool session;
  // Bounds on what the peer gets to send while every frame waits behind the first.
  size_t at_least;
  size_t at_most;
};

// The reader stops taking frames once the queue holds its limit, so a peer that sends frames
// which cannot run fills the socket buffers and then cannot send more.
TEST(Caps, BeforeLoginAtMost1MiBWaitsInTheQueue) {
  const size_t kMiB = size_t(1) << 20;
  const std::vector<QueueCase> cases = {
      {"no session", false, kMiB, 3 * kMiB},
      {"a session", true, 8 * kMiB, SIZE_MAX},
  };
  for (const QueueCase& c : cases) {
    testing::ServedConnection h;
    const int small = 64 * 1024;
    setsockopt(h.sockets.client.native_handle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(h.sockets.server.native_handle(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    if (c.session) h.conn->sessions.write()->emplace(1, make_session(Identity{}, 1, SecretKey{}, SecretKey{}));
    testing::Hold gate;
    h.config.reader.runner = [&](FrameJob) -> asio::awaitable<FrameOutcome> {
      co_await gate.pass();
      co_return FrameOutcome{};
    };
    h.serve();
    // Frames no header parses: each waits for the one before it.
    const Bytes frame = framed(Bytes(60 * 1024, 0xEE));
    h.sockets.client.non_blocking(true);
    // The peer sends until the socket takes nothing for a second. A slow server is not a paused
    // one, so that second only counts once the peer has sent what it must be allowed to (at_least);
    // until then it waits as long as a loaded machine needs, up to a minute.
    size_t sent = 0;
    auto progress_at = std::chrono::steady_clock::now();
    while (sent < 8 * kMiB) {
      pollfd room{h.sockets.client.native_handle(), POLLOUT, 0};
      ::poll(&room, 1, 100);
      std::error_code ec;
      const size_t n = h.sockets.client.write_some(asio::buffer(frame.data() + sent % frame.size(),
                                                                frame.size() - sent % frame.size()),
                                                   ec);
      sent += n;
      const auto now = std::chrono::steady_clock::now();
      if (n > 0) progress_at = now;
      const auto patience = sent >= c.at_least ? std::chrono::seconds(1) : std::chrono::seconds(60);
      if (now - progress_at > patience) break;
    }
    EXPECT_GE(sent, c.at_least) << c.name;
    EXPECT_LE(sent, c.at_most) << c.name;
    gate.release();
    h.sockets.client.non_blocking(false);
  }
}

TEST(ConnectionEnd, ATcpCloseEndsEachTreeOnceAndDestroysItsOpensUnclosed) {
  std::shared_ptr<testing::CountingBackend> backend;
  auto notes = std::make_shared<testing::HandleNotes>();
  {
    testing::ServedConnection h;
    backend = std::make_shared<testing::CountingBackend>(ShareBindings::ipc(h.state)->backend);
    auto share = ShareBindings::make("work", backend, ShareAccess::Restricted, {}, false);
    auto session = make_session(Identity{}, 1, SecretKey{}, SecretKey{});
    SharedTree with_open = make_tree(1, share, true);
    Open open{.file_id = with_open->unguarded().take_file_id(),
              .handle = std::make_unique<testing::NotedHandle>("a", false, notes)};
    with_open->unguarded().opens.write()->emplace(open.file_id, make_open(std::move(open)));
    session->unguarded().trees.write()->emplace(1, std::move(with_open));
    session->unguarded().trees.write()->emplace(2, make_tree(2, share, false));
    h.conn->sessions.write()->emplace(1, session);
    session.reset();
    h.config.reader.runner = [](FrameJob) -> asio::awaitable<FrameOutcome> { co_return FrameOutcome{}; };
    h.serve();
    h.sockets.client.close();
    ASSERT_TRUE(eventually([&] { return h.served.load(); }));
    EXPECT_EQ(backend->trees_gone(), 0u) << "nothing is closed while the record lives";
    EXPECT_TRUE(notes->sorted().empty());
    h.conn.reset();
  }
  EXPECT_EQ(backend->trees_gone(), 2u);
  EXPECT_EQ(notes->sorted(), std::vector<std::string>{"a destroyed"}) << "neither closed nor torn down";
}

}  // namespace
}  // namespace pelk::smb
