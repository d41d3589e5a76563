// The link with its environment switches on. The switches are read once per process, so this
// program sets them before anything runs, and request counts come from the timing lines.
#include <gtest/gtest.h>

#include <cstdlib>

#include "daemon/service/serve/wire/put.h"
#include "smb/adapter/link/daemon.h"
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

// Runs during static initialization, ahead of the tests, because the link caches each switch at
// its first use and a later setenv would change nothing. The values "0" and "no" look like off but
// still switch on, since only presence counts.
const bool switches_set = [] {
  setenv("PELK_SMB_TIMING", "", 1);  // on whatever the value, even empty
  setenv("PELK_SMB_NO_FILE_ID", "0", 1);
  setenv("PELK_SMB_NO_LAND", "no", 1);
  return true;
}();

// Nothing listens at the socket path, so the exchange fails, and the manual clock never moves,
// which is why every duration reads 0.0. The order of the two lines is part of what is checked.
TEST(Switched, AFailedExchangeWritesItsTimingLineBeforeItsFailedLine) {
  ASSERT_TRUE(switches_set);
  pelk::testing::TempDir dir("sw");
  auto daemon = Daemon::make({dir.join("none.sock"), "", ManualTimerClock::make()});
  LinkRunner runner;
  pelk::testing::StderrCapture err;
  ASSERT_FALSE(runner.run(daemon->metadata(1)).ok());
  const auto lines = err.lines();
  ASSERT_EQ(lines.size(), 2u) << err.text();
  EXPECT_EQ(lines[0], "pelkos-smb: daemon op 2 connect 0.0 send 0.0 reply 0.0 total 0.0");
  EXPECT_TRUE(lines[1].starts_with("pelkos-smb: op 2 FAILED [op=")) << lines[1];
}

TEST(Switched, TheTimingLineMeasuresOnTheLinksClock) {
  pelk::testing::TempDir dir("sw");
  FramePeer peer(dir.join("d.sock"));
  auto clock = ManualTimerClock::make();
  auto daemon = Daemon::make({peer.path(), "share", clock});
  LinkRunner runner;
  pelk::testing::StderrCapture err;
  auto pending = runner.start(daemon->call(37, {}));
  auto conn = peer.accept();
  ASSERT_TRUE(conn && conn->read_request());
  // The link has noted its send once it waits for the reply (its timer set a second on).
  ASSERT_TRUE(clock->await_alarm(1s));
  // Time passes only between the send and the reply, so all 2,500 ms must show under reply and
  // total, and none under connect or send.
  clock->advance(2'500ms);
  conn->send(0x80, {});
  ASSERT_TRUE(pending->get().ok());
  EXPECT_EQ(err.lines(), std::vector<std::string>{"pelkos-smb: daemon op 37 connect 0.0 send 0.0 reply 2500.0 total 2500.0"});
}

TEST(Switched, FileIdsAreZeroAndNoSaveLandsInTheBackground) {
  // The item's id is 5, so a 0 here can only come from the switch.
  EXPECT_EQ((Item{"f", 5}).info().file_id, 0u);
  EXPECT_EQ(Daemon::at("/nowhere")->landing_size_limit(), UINT64_MAX);
}

// Room figures answered with the request's number, so each answer says which request it was.
TEST(Switched, FreeBytesAsksOnceASecondRefreshesBehindTheCallerAndWaitsOnlyWhenStale) {
  pelk::testing::TempDir dir("sw");
  FramePeer peer(dir.join("d.sock"));
  // The nth request is answered with {n, 10n}, so Room{2, 20} proves that the second answer is
  // being served.
  std::atomic<uint64_t> asked{0};
  peer.answer_each([&](const pelk::testing::PeerRequest& r) {
    EXPECT_EQ(r.op, 38);
    const uint64_t n = ++asked;
    Bytes b;
    wire::put_u64(b, n);
    wire::put_u64(b, n * 10);
    return std::vector<PeerFrame>{{0x80, b}};
  });
  auto clock = ManualTimerClock::make();
  auto daemon = Daemon::make({peer.path(), "share", clock});
  LinkRunner runner;
  pelk::testing::StderrCapture err;
  const auto asks = [&] { return err.count("pelkos-smb: daemon op 38 "); };

  EXPECT_EQ(runner.run(daemon->free_bytes()), (Room{1, 10}));
  // Ages are cut to whole seconds: 900 ms counts as 0, which is below the 1 s limit, so the cache
  // answers.
  clock->advance(900ms);
  EXPECT_EQ(runner.run(daemon->free_bytes()), (Room{1, 10}));
  EXPECT_EQ(asks(), 1u) << "two calls within a second ask once";

  clock->advance_to(5s);
  // Holding the peer keeps the refresh in flight, so the second call below finds one already
  // running and must not start another.
  peer.hold();
  EXPECT_EQ(runner.run(daemon->free_bytes()), (Room{1, 10})) << "answered at once while the refresh is held";
  EXPECT_EQ(runner.run(daemon->free_bytes()), (Room{1, 10}));
  peer.release();
  ASSERT_TRUE(peer.await_answered(2));
  // The peer having answered does not mean the link has stored the figures yet, hence the polling.
  // Polling adds no requests: the refresh blocks others while it runs, and its result is then
  // fresh.
  ASSERT_TRUE(pelk::testing::eventually([&] { return runner.run(daemon->free_bytes()) == Room{2, 20}; }));
  EXPECT_EQ(asks(), 2u) << "one background refresh, however many callers";

  // The second answer was stored at 5 s, so its age is now exactly 30 s, the first age at which
  // the caller must wait.
  clock->advance_to(35s);
  peer.hold();
  auto waiting = runner.start(daemon->free_bytes());
  // Stopping on done() as well lets a wrongly served cache fail the next check at once instead of
  // running out the wait.
  ASSERT_TRUE(pelk::testing::eventually([&] { return peer.requests().size() == 3 || waiting->done(); })) << err.text();
  EXPECT_FALSE(waiting->done()) << "figures 30 s old are not served";
  peer.release();
  EXPECT_EQ(waiting->get(), (Room{3, 30}));
  EXPECT_EQ(asks(), 3u);
  EXPECT_EQ(err.count("FAILED"), 0u);
}

}  // namespace
}  // namespace pelk::smb::adapter
