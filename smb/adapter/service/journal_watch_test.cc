// The change-journal watch against journal replies a frame peer scripts: what it asks (the first
// request without a wait, later ones from the position it holds, a retry from the same one), and
// what it says: one line per outage, one when the journal answers again. With impacket holding a
// CHANGE_NOTIFY on the server core: the first answer completes nothing whatever its count, a
// reset or a count completes the request with STATUS_NOTIFY_ENUM_DIR, an unchanged answer does not.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"
#include "smb/adapter/link/daemon.h"
#include "smb/adapter/service/journal_watch.h"
#include "smb/adapter/service/testing/notify_peer.h"
#include "smb/adapter/service/testing/notify_server.h"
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
using testing::NotifyPeer;
using testing::NotifyServer;
using pelk::testing::PeerFrame;
using pelk::testing::PeerRequest;

constexpr uint8_t kOpChanges = 40;

Bytes journal_reply(bool reset, uint64_t epoch, uint64_t sequence, uint32_t count) {
  Bytes b;
  wire::put_u8(b, reset ? 1 : 0);
  wire::put_u64(b, epoch);
  wire::put_u64(b, sequence);
  wire::put_u8(b, 0);
  wire::put_u32(b, count);
  // Records follow; the watch reads none of them.
  for (uint32_t i = 0; i < count; ++i) wire::put_u64(b, 1000 + i), wire::put_u8(b, 0);
  return b;
}

struct Asked {
  uint64_t epoch = 0;
  uint64_t sequence = 0;
  uint32_t wait = 0;
  bool operator==(const Asked&) const = default;
};

Asked asked(const PeerRequest& r) {
  EXPECT_EQ(r.op, kOpChanges);
  EXPECT_EQ(r.body.size(), 20u);
  wire::Body b(r.body);
  Asked a;
  a.epoch = b.u64().value_or(0);
  a.sequence = b.u64().value_or(0);
  a.wait = b.u32().value_or(0);
  return a;
}

std::shared_ptr<SmbServer> idle_server() {
  auto builder = SmbServer::builder();
  builder.listen(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  builder.user("bench", "pelk-journal-pass");
  auto built = SmbServer::build(std::move(builder));
  EXPECT_TRUE(built.ok());
  return built ? *built : nullptr;
}

std::string failure_line(const std::string& error) {
  return "pelkos-smb: Docs: cannot read the drive's change journal (" + error +
         "); open Finder windows will not show changes made elsewhere until it answers";
}
const std::string kRecoveryLine =
    "pelkos-smb: Docs: the change journal answers again; Finder windows refresh on remote changes";

TEST(JournalWatch, EachOutageIsSaidOnceRetriedEveryFiveSecondsFromTheSamePositionAndItsEndSaid) {
  pelk::testing::TempDir dir("journal");
  FramePeer peer(dir.join("drive.sock"));
  // The answers in the order the requests come; the last one stands for every later request.
  const std::vector<PeerFrame> answers = {
      {0x80, journal_reply(false, 7, 1, 0)},   // the starting position
      {0x80, Bytes(21, 0)},                    // too short to be an answer
      {0xFF, Bytes{'b', 'u', 's', 'y'}},       // the daemon's own failure
      {0x80, journal_reply(false, 7, 2, 1)},   // answers again, and the journal moved
      {0x80, Bytes(21, 0)},
  };
  std::atomic<size_t> next{0};
  peer.answer_each([&](const PeerRequest&) {
    const size_t at = std::min(next.fetch_add(1), answers.size() - 1);
    return std::vector<PeerFrame>{answers[at]};
  });
  auto clock = ManualTimerClock::make();
  auto link = Daemon::make({peer.path(), "Docs", clock, nullptr});
  pelk::testing::StderrCapture err;
  pelk::testing::LinkRunner runner;
  (void)runner.start(watch_journal("Docs", link, idle_server()));

  // The short reply: said, then the watch waits 5 s before it asks again.
  ASSERT_TRUE(clock->await_alarm(5s));
  EXPECT_EQ(peer.requests().size(), 2u);
  // Still the same outage: asked again at 5 s, nothing more said, the next wait 5 s on.
  clock->advance_to(5s);
  ASSERT_TRUE(clock->await_alarm(10s));
  EXPECT_EQ(peer.requests().size(), 3u);
  // At 10 s it answers (the recovery is said) and is asked again at once; that fails anew.
  clock->advance_to(10s);
  ASSERT_TRUE(clock->await_alarm(15s));
  ASSERT_TRUE(peer.await_answered(5));
  EXPECT_EQ(peer.requests().size(), 5u);

  const auto requests = peer.requests();
  EXPECT_EQ(asked(requests[0]), (Asked{0, 0, 0}));
  EXPECT_EQ(asked(requests[1]), (Asked{7, 1, 25000}));
  EXPECT_EQ(asked(requests[2]), (Asked{7, 1, 25000}));
  EXPECT_EQ(asked(requests[3]), (Asked{7, 1, 25000}));
  EXPECT_EQ(asked(requests[4]), (Asked{7, 2, 25000}));
  std::vector<std::string> watch_lines;
  for (const std::string& line : err.lines()) {
    if (line.starts_with("pelkos-smb: Docs: ")) watch_lines.push_back(line);
  }
  EXPECT_EQ(watch_lines, (std::vector<std::string>{failure_line("Io(\"invalid daemon reply\")"), kRecoveryLine,
                                                   failure_line("Io(\"invalid daemon reply\")")}))
      << err.text();
}

// The server core with one share over a folder, impacket holding a CHANGE_NOTIFY on it, and the
// watch on a link to a frame peer the test answers by hand.
class JournalWatchNotifies : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(server.failure(), "");
    share_dir.write("Inbox/.keep", "");
    ASSERT_TRUE(server.add_share("Docs", share_dir.path()).ok());
    client = std::make_unique<NotifyPeer>(server.port(), "Docs", "Inbox");
    ASSERT_TRUE(client->await_pending()) << client->transcript();
    server.spawn(watch_journal("Docs", Daemon::make({peer.path(), "Docs", clock, nullptr}), server.server()));
  }
  // The watch ends before the peer's connections close under it.
  void TearDown() override { server.stop(); }
  // The watch's next request, answered by the test.
  FramePeer::Connection next_request(Asked want) {
    auto conn = peer.accept();
    EXPECT_TRUE(conn.has_value());
    if (!conn) return FramePeer::Connection(platform::Fd());
    auto request = conn->read_request();
    EXPECT_TRUE(request.has_value());
    if (request) {
      EXPECT_EQ(asked(*request), want);
    }
    return std::move(*conn);
  }

  pelk::testing::TempDir dir{"journal"};
  pelk::testing::TempDir share_dir{"share"};
  FramePeer peer{dir.join("drive.sock")};
  std::shared_ptr<ManualTimerClock> clock = ManualTimerClock::make();
  NotifyServer server;
  std::unique_ptr<NotifyPeer> client;
  std::optional<FramePeer::Connection> held;  // the request the watch waits on
};

TEST_F(JournalWatchNotifies, TheFirstAnswerCompletesNothingAndEveryMoveCompletesThePendingRequest) {
  // The starting position, even with changes counted, completes nothing.
  next_request({0, 0, 0}).send(0x80, journal_reply(false, 5, 9, 3));
  held = next_request({5, 9, 25000});
  EXPECT_EQ(server.held_notifies(), 1u);
  EXPECT_FALSE(client->said_something()) << client->transcript();

  // A reset with no changes is a move.
  held->send(0x80, journal_reply(true, 6, 1, 0));
  EXPECT_EQ(client->await_completed(), testing::kStatusNotifyEnumDir) << client->transcript();
  held = next_request({6, 1, 25000});

  // An answer with changes completes the next request.
  client->arm();
  ASSERT_TRUE(client->await_pending()) << client->transcript();
  held->send(0x80, journal_reply(false, 6, 4, 2));
  EXPECT_EQ(client->await_completed(), testing::kStatusNotifyEnumDir) << client->transcript();
  held = next_request({6, 4, 25000});

  // A hold that ran out with nothing changed completes nothing.
  client->arm();
  ASSERT_TRUE(client->await_pending()) << client->transcript();
  held->send(0x80, journal_reply(false, 6, 4, 0));
  held = next_request({6, 4, 25000});
  EXPECT_EQ(server.held_notifies(), 1u);
  EXPECT_FALSE(client->said_something()) << client->transcript();
}

}  // namespace
}  // namespace pelk::smb::adapter
