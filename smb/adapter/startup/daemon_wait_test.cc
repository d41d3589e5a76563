// Waiting for the daemon at agent start-up, on a clock the test moves: the waits between tries, the
// lines said once, and the asking again while the daemon lists no drive.
#include "smb/adapter/startup/daemon_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>

#include "daemon/service/serve/wire/put.h"
#include "smb/server/testing/manual_timer_clock.h"
#include "testing/frame_peer.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter {
namespace {

using namespace std::chrono_literals;
using pelk::smb::testing::ManualTimerClock;
using pelk::testing::FramePeer;
using pelk::testing::PeerFrame;
using pelk::testing::PeerRequest;

// A count, then three texts for each drive. The index is the end of the first text, so each drive
// in a list differs there.
Bytes drive_list(size_t drives) {
  Bytes out;
  wire::put_u32(out, static_cast<uint32_t>(drives));
  for (size_t i = 0; i < drives; ++i) {
    wire::put_text(out, "0000000000000000000000000" + std::to_string(i));
    wire::put_text(out, "Work");
    wire::put_text(out, "");
  }
  return out;
}

// A zero count with no entries after it, the same bytes as drive_list(0).
Bytes empty_listing() {
  Bytes out;
  wire::put_u32(out, 0);
  return out;
}

// Runs one wait on a runtime thread of its own, and gives its answer.
class Waiting {
 public:
  // The wait is spawned before the thread starts, because run() returns at once on a context that
  // has no work.
  explicit Waiting(asio::awaitable<std::vector<DriveRecord>> wait) {
    asio::co_spawn(io_, std::move(wait), [this](std::exception_ptr, std::vector<DriveRecord> drives) {
      answer_.set_value(std::move(drives));
    });
    thread_ = std::thread([this] { io_.run(); });
  }
  // stop() makes run() return even while the wait is still suspended on a clock nobody moves;
  // without it join() could block forever. Joining here also ends the thread before the members it
  // uses are destroyed.
  ~Waiting() {
    io_.stop();
    thread_.join();
  }
  // Call it once per object, since a promise hands out its future only once. The 60 s limit is
  // real time, not the test's clock.
  std::vector<DriveRecord> answer() {
    auto ready = answer_.get_future();
    EXPECT_EQ(ready.wait_for(60s), std::future_status::ready);
    return ready.get();
  }

 private:
  asio::io_context io_;
  std::promise<std::vector<DriveRecord>> answer_;
  std::thread thread_;
};

// Members are initialised in the order declared, so tmp must come before socket, and socket before
// fleet. Nothing here starts a peer on the socket; each test does so when it wants the daemon to
// answer.
class DaemonWait : public ::testing::Test {
 protected:
  pelk::testing::TempDir tmp{"daemon-wait"};
  std::string socket = tmp.join("pelkos.sock");
  std::shared_ptr<Daemon> fleet = Daemon::at(socket);
  std::shared_ptr<ManualTimerClock> clock = ManualTimerClock::make();

  // Moves the clock through the waits, each once the wait is set; `at` are the alarms' offsets.
  void pass(std::initializer_list<std::chrono::seconds> at) {
    // The offsets are running totals: waits of 1, 2, 4, 8 and 15 s end at 1, 3, 7, 15 and 30 s.
    // Each alarm must be seen before the clock moves, because the next deadline is counted from
    // the clock's time when the wait is set.
    for (auto t : at) {
      ASSERT_TRUE(clock->await_alarm(t)) << "no wait ending at " << t.count() << " s";
      clock->advance_to(t);
    }
  }
};

TEST_F(DaemonWait, ADaemonNotRunningIsWaitedForWithLongerWaitsAndSaidOnce) {
  pelk::testing::StderrCapture err;
  Waiting waiting(until_listable(*fleet, *clock));
  // Waits of 1, 2, 4, 8, 15 and 15 s.
  pass({1s, 3s, 7s, 15s, 30s});
  // The sixth wait ends at 30 + 15 = 45 s, which shows the delay staying at its cap. The clock is
  // not moved yet, so the peer below comes up while the service is asleep.
  ASSERT_TRUE(clock->await_alarm(45s));
  EXPECT_EQ(clock->alarms(), std::vector<std::chrono::nanoseconds>{45s});

  FramePeer daemon(socket);
  daemon.answer_each([](const PeerRequest& r) {
    // The drive list stays empty, so it is the root listing's success that ends the wait.
    if (r.op == 8) return std::vector<PeerFrame>{{0x80, drive_list(0)}};
    return std::vector<PeerFrame>{{0x80, empty_listing()}};
  });
  clock->advance_to(45s);
  EXPECT_TRUE(waiting.answer().empty()) << "a daemon that answers with no drive ends the wait";
  // Tries at 0, 1, 3, 7, 15 and 30 s all failed, yet one line is expected: this holds only if the
  // id in each reason is left out of the comparison.
  EXPECT_EQ(err.count("pelkos-smb: nothing to serve yet ("), 1u) << err.text();
  EXPECT_EQ(err.count("; waiting for the daemon instead of exiting"), 1u);
  EXPECT_EQ(err.count("pelkos-smb: the daemon lists again; serving"), 1u);
}

TEST_F(DaemonWait, ADaemonListingADriveEndsTheWaitAtOnceWithoutALine) {
  FramePeer daemon(socket);
  daemon.answer_each([](const PeerRequest& r) {
    if (r.op == 8) return std::vector<PeerFrame>{{0x80, drive_list(2)}};
    return std::vector<PeerFrame>{{0xFF, {}}};
  });
  pelk::testing::StderrCapture err;
  // The clock is never moved here, so a wait set by mistake would keep the answer from arriving.
  Waiting waiting(until_listable(*fleet, *clock));
  EXPECT_EQ(waiting.answer().size(), 2u);
  EXPECT_EQ(err.count("nothing to serve yet"), 0u);
  EXPECT_EQ(err.count("lists again"), 0u);
}

TEST_F(DaemonWait, AskingAgainWaitsFiveTimesThenServesWithoutADrive) {
  FramePeer daemon(socket);
  daemon.answer_each([](const PeerRequest&) { return std::vector<PeerFrame>{{0x80, drive_list(0)}}; });
  pelk::testing::StderrCapture err;
  // The empty list passed in is what makes it ask at all; a non-empty one would be returned
  // untouched.
  Waiting waiting(ask_again(*fleet, *clock, {}));
  pass({1s, 3s, 7s, 15s, 30s});
  EXPECT_TRUE(waiting.answer().empty());
  // The " s" after the number keeps the search for 1 from also matching the line for 15.
  for (int s : {1, 2, 4, 8, 15}) {
    EXPECT_EQ(err.count("pelkos-smb: the daemon listed no drives; asking again in " + std::to_string(s) + " s"), 1u);
  }
  EXPECT_EQ(err.count("pelkos-smb: the daemon still lists no drives; serving pelkos.sock alone as one share that "
                      "resumes no save, and each drive is served on its own as it opens"),
            1u);
}

TEST_F(DaemonWait, ADriveAppearingWhileAskingAgainEndsTheAskingAtOnce) {
  FramePeer daemon(socket);
  std::atomic<int> asked{0};
  daemon.answer_each([&](const PeerRequest&) {
    // The first two requests get an empty list and the third gets one drive, so the answer comes
    // after the wait that ends at 7 s.
    return std::vector<PeerFrame>{{0x80, drive_list(++asked >= 3 ? 1 : 0)}};
  });
  pelk::testing::StderrCapture err;
  Waiting waiting(ask_again(*fleet, *clock, {}));
  pass({1s, 3s, 7s});
  EXPECT_EQ(waiting.answer().size(), 1u);
  EXPECT_EQ(err.count("asking again in"), 3u);
  EXPECT_EQ(err.count("still lists no drives"), 0u);
  // Checked once the answer is in: no alarm is left, so the 8 s wait was never set.
  EXPECT_TRUE(clock->alarms().empty());
}

}  // namespace
}  // namespace pelk::smb::adapter
