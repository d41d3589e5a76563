// The start-up hand-down: its waits on a clock of the test's, its log lines, and one run against
// the built pelkos-daemon started ten seconds after it.
#include "app/account/keys/hand_drive_keys_down.h"
#include "app/account/keys/hand_down_retrying.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/account/recipient_id.h"
#include "app/account/testing/keyed_daemon.h"
#include "app/account/testing/memory_keychain.h"
#include "app/spine/daemon/testing/recording_requester.h"
#include "platform/desktop/testing/log_capture.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"
#include "testing/x25519_pair.h"

namespace pelk::app {
namespace {

using account::DeviceIdentity;
using account::KeychainStore;
using account::testing::KeyedDaemon;
using account::testing::MemoryKeychain;
using app::testing::RecordingRequester;

const std::string kGaveUp11 =
    "pelkDrive[host] error: gave up handing this Mac's drive keys down after 11 attempts; the drives poll hands them "
    "down once the daemon answers";
const std::string kFailedNotConnected =
    "pelkDrive[host] error: handing this Mac's drive keys down failed: daemonRefused(answer: \"notConnected\"). Any "
    "sealed drive stays closed";
const std::string kNothingWaiting = "pelkDrive[host] info: no drive was waiting on a key";
const std::string kNoContainer =
    "pelkDrive[host] error: no group container, so this Mac cannot hand its drive keys down; any sealed drive stays "
    "closed";

// Time that passes only when the code under test sleeps; every sleep is recorded.
struct TestClock {
  double now = 1000;
  std::vector<double> sleeps;
  HandDownClock clock() {
    return {[this] { return now; }, [this](double s) {
              sleeps.push_back(s);
              now += s;
            }};
  }
};

// A clock that stands still, whose sleep holds the hand-down's worker until the test lets it go.
class HeldSleep {
 public:
  HandDownClock clock() {
    return {[] { return 0.0; }, [this](double) {
              std::unique_lock<std::mutex> g(lock_);
              asleep_ = true;
              changed_.notify_all();
              changed_.wait(g, [&] { return wake_; });
            }};
  }
  // Once the worker sleeps (within a minute), runs `asleep` while it is held, then lets it go.
  bool whileAsleep(const std::function<void()>& asleep) {
    {
      std::unique_lock<std::mutex> g(lock_);
      if (!changed_.wait_for(g, std::chrono::seconds(60), [&] { return asleep_; })) return false;
      asleep();
      wake_ = true;
    }
    changed_.notify_all();
    return true;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool asleep_ = false, wake_ = false;
};

class StartupHandDown : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = identity.sealingPublicKey();
    ASSERT_TRUE(made.ok());
    publicKey = *made;
  }

  std::vector<std::string> run(const DaemonRequesting* client, double budget) {
    handDriveKeysDown(client, budget, {test.clock(), identity}).get();
    return captured.lines();
  }

  desktop::testing::LogCapture captured;
  TestClock test;
  std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
  DeviceIdentity identity{KeychainStore(keychain)};
  account::Key32 publicKey{};
  pelk::testing::TempDir nowhere{"no-daemon"};
  DaemonClient absent{nowhere.join("pelkos.sock"), 30};
  RecordingRequester toAbsent{absent};
};

TEST_F(StartupHandDown, ADaemonThatNeverAnswersGetsElevenAttempts) {
  EXPECT_EQ(run(&toAbsent, kStartupHandDownBudget), (std::vector<std::string>{kGaveUp11, kFailedNotConnected}));
  EXPECT_EQ(test.sleeps, (std::vector<double>{0.5, 1, 2, 4, 8, 8, 8, 8, 8, 8}));
  EXPECT_EQ(toAbsent.sent(DaemonOp::driveKeys, true).size(), 11u);
  EXPECT_EQ(toAbsent.sent(DaemonOp::drives, true).size(), 11u);
  for (int64_t attempt : {1, 2, 3, 4, 5, 6, 20}) {
    EXPECT_EQ(handDownWait(attempt), attempt < 5 ? 0.5 * (1 << (attempt - 1)) : 8.0) << attempt;
  }
}

TEST_F(StartupHandDown, BudgetZeroMakesOneAttempt) {
  EXPECT_EQ(run(&toAbsent, 0), (std::vector<std::string>{kFailedNotConnected}));
  EXPECT_TRUE(test.sleeps.empty());
  EXPECT_EQ(toAbsent.sent(DaemonOp::driveKeys, true).size(), 1u);
}

// The program may quit while the worker waits for the daemon: the worker's client is its own to
// the end, not one the caller takes away.
TEST_F(StartupHandDown, TheWorkerKeepsItsClientAfterTheCallerLetsGo) {
  auto client = std::make_shared<RecordingRequester>(absent);
  std::weak_ptr<RecordingRequester> watch = client;
  HeldSleep held;
  auto done = handDriveKeysDown(client, 1, {held.clock(), identity});
  ASSERT_TRUE(held.whileAsleep([&] {
    client.reset();
    EXPECT_FALSE(watch.expired()) << "the sleeping worker still holds its client";
  }));
  done.get();
  // It went on trying the daemon on that client, and ended as a daemon that never answers does.
  const std::vector<std::string> lines = captured.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), kFailedNotConnected);
}

TEST_F(StartupHandDown, NoGroupContainerSaysSoAtOnce) {
  auto done = handDriveKeysDown(nullptr, kStartupHandDownBudget, {test.clock(), identity});
  EXPECT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(captured.lines(), (std::vector<std::string>{kNoContainer}));
}

// The worker sleeps between attempts; the caller's thread is back at once and stays free.
TEST_F(StartupHandDown, TheCallerIsFreeWhileTheWorkerSleeps) {
  HeldSleep held;
  auto done = handDriveKeysDown(&toAbsent, 1, {held.clock(), identity});
  ASSERT_TRUE(held.whileAsleep([&] { EXPECT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::timeout); }));
  done.get();
  // Waits of 0.5 then 1 s fit a budget of 1 s on a clock that stands still, then 2 s does not.
  EXPECT_EQ(toAbsent.sent(DaemonOp::driveKeys, true).size(), 3u);
}

// A daemon of the test's: the hand-down (op 39) and the drive list (op 8) each answer or fail as
// the case says; every request is recorded.
struct ScriptedDaemon final : DaemonRequesting {
  bool handsDown = false;    // op 39 answers with an empty waiting list
  bool listsDrives = false;  // op 8 answers
  mutable std::vector<DaemonOp> asked;
  pelk::Result<Bytes, DaemonError> request(DaemonOp op, BodyView) const override {
    asked.push_back(op);
    if (op == DaemonOp::driveKeys && handsDown) return Bytes{0, 0, 0, 0};
    if (op == DaemonOp::drives && listsDrives) return Bytes{0, 0};
    if (listsDrives) return Err(DaemonError{DaemonError::daemonError, "no keys for you"});
    return Err(DaemonError{});
  }
};

TEST(HandDownRetrying, AnswersRefusalsAndSilenceAgainstTheDeadline) {
  const struct {
    const char* name;
    bool handsDown, listsDrives;
    double budget;
    bool handedDown;
    int64_t attempts;
    std::vector<double> sleeps;
  } cases[] = {
      {"an answering daemon: one attempt, no probe", true, true, 60, true, 1, {}},
      {"a refusal from a daemon that lists its drives gives up at once", false, true, 60, false, 1, {}},
      // 0.5 + 1 + 2 + 4 + 8 = 15.5: the fifth wait ends on the deadline, which is still within it.
      {"silence: the waits double up to 8 s while they fit", false, false, 15.5, false, 6, {0.5, 1, 2, 4, 8}},
      {"silence: a wait that would pass the deadline is not taken", false, false, 15.4, false, 5, {0.5, 1, 2, 4}},
      {"silence: later waits stay at 8 s", false, false, 31.5, false, 8, {0.5, 1, 2, 4, 8, 8, 8}},
      {"silence with no room to wait at all", false, false, 0.4, false, 1, {}},
  };
  for (const auto& c : cases) {
    ScriptedDaemon daemon;
    daemon.handsDown = c.handsDown;
    daemon.listsDrives = c.listsDrives;
    TestClock test;
    const HandDownOutcome out = handDownRetrying(daemon, c.budget, test.clock());
    EXPECT_EQ(out.result.ok(), c.handedDown) << c.name;
    EXPECT_EQ(out.attempts, c.attempts) << c.name;
    EXPECT_EQ(test.sleeps, c.sleeps) << c.name;
    // Each attempt is a hand-down, and each failed one is followed by one probe of the drive list.
    std::vector<DaemonOp> expected;
    for (int64_t i = 0; i < c.attempts; ++i) {
      expected.push_back(DaemonOp::driveKeys);
      if (!c.handedDown) expected.push_back(DaemonOp::drives);
    }
    EXPECT_EQ(daemon.asked, expected) << c.name;
  }
}

class WithDaemon : public StartupHandDown {
 protected:
  KeyedDaemon daemon{PELKOS_DAEMON_PATH};
  DaemonClient fleet{daemon.fleetSocket(), 30};
  RecordingRequester recorded{fleet};
};

TEST_F(WithDaemon, NothingWaitingLogsTheInfoLineAlone) {
  daemon.addBareDrive("work");
  ASSERT_TRUE(daemon.start().ok()) << daemon.log();
  ASSERT_TRUE(daemon.serves(1)) << daemon.log();
  EXPECT_EQ(run(&recorded, kStartupHandDownBudget), (std::vector<std::string>{kNothingWaiting}));
  EXPECT_EQ(recorded.sent().size(), 1u);
}

TEST_F(WithDaemon, AnUnusableSealingKeyIsNotRetried) {
  pelk::testing::X25519Pair other;
  daemon.addSealedDrive("sealed", {{account::recipientID(other.public_key()), other.public_key()}});
  ASSERT_TRUE(daemon.start().ok()) << daemon.log();
  auto broken = std::make_shared<MemoryKeychain>();
  broken->items[MemoryKeychain::name(KeychainStore::query(account::kSealingAccount))] = std::string(31, 'k');
  handDriveKeysDown(&recorded, kStartupHandDownBudget, {test.clock(), DeviceIdentity{KeychainStore(broken)}}).get();
  EXPECT_EQ(captured.lines(),
            (std::vector<std::string>{"pelkDrive[host] error: handing this Mac's drive keys down failed: "
                                      "storedKeyUnusable(key: \"sealing\", length: 31). Any sealed drive stays closed"}));
  EXPECT_EQ(recorded.sent(DaemonOp::driveKeys, true).size(), 1u);
  EXPECT_EQ(recorded.sent(DaemonOp::driveKeys, false).size(), 0u);
  EXPECT_TRUE(test.sleeps.empty());
}

TEST_F(WithDaemon, OpenedStillClosedAndEnrolledLines) {
  pelk::testing::X25519Pair other;
  const std::string otherMac = account::recipientID(other.public_key());
  daemon.addSealedDrive("sealed", {{account::recipientID(publicKey), publicKey}});
  daemon.addSealedDrive("theirs", {{otherMac, other.public_key()}});
  ASSERT_TRUE(daemon.start().ok()) << daemon.log();
  EXPECT_EQ(run(&recorded, kStartupHandDownBudget),
            (std::vector<std::string>{
                "pelkDrive[host] default: opened 1 drive(s) with this Mac's key",
                "pelkDrive[host] error: 1 drive(s) are still closed after handing this Mac's key down",
                "pelkDrive[host] default: drive theirs had no key for this Mac; it now has one",
            }))
      << daemon.log();
}

// Real time: the daemon starts ten seconds after the hand-down, which fails at once until then.
TEST_F(WithDaemon, ADaemonStartedTenSecondsLate) {
  daemon.addSealedDrive("sealed", {{account::recipientID(publicKey), publicKey}});
  const auto began = std::chrono::steady_clock::now();
  auto done = handDriveKeysDown(&recorded, kStartupHandDownBudget, {HandDownClock::system(), identity});
  std::this_thread::sleep_until(began + std::chrono::seconds(10));
  ASSERT_TRUE(daemon.start().ok()) << daemon.log();
  ASSERT_EQ(done.wait_for(std::chrono::seconds(120)), std::future_status::ready);
  const auto attempts = recorded.sent(DaemonOp::driveKeys, true);
  ASSERT_EQ(attempts.size(), 6u) << daemon.log();
  // Each attempt falls no earlier than its schedule says (0, 0.5, 1.5, 3.5, 7.5, 15.5 s after the
  // first); how much later depends on this machine, so only a loose bound above.
  const double due[] = {0, 0.5, 1.5, 3.5, 7.5, 15.5};
  for (size_t i = 1; i < attempts.size(); ++i) {
    const double at = static_cast<double>(attempts[i].at_nanos - attempts[0].at_nanos) / 1e9;
    EXPECT_GE(at, due[i]) << "attempt " << i + 1;
    EXPECT_LT(at, due[i] + 5) << "attempt " << i + 1;
  }
  EXPECT_EQ(captured.lines(), (std::vector<std::string>{
                                  "pelkDrive[host] default: handed this Mac's drive keys down on attempt 6; the daemon "
                                  "was not answering before that",
                                  "pelkDrive[host] default: opened 1 drive(s) with this Mac's key",
                              }))
      << daemon.log();
}

}  // namespace
}  // namespace pelk::app
