/*
 * Drives a fleet and its slots through fake openers, which return a hand-built record or a
 * refusal, so no real drive is opened. The tests watch three things together: the count a mount
 * call returns, the state the slot then reports, and the lines captured from stderr. They cover
 * opening once, logging each cause once, dividing the budget, and the difference between a drive's
 * stored and current label.
 */
#include "daemon/service/serve/fleet/fleet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "daemon/service/serve/log/daemon_log.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::service {
namespace {

// The label differs from the name on purpose, so a test can tell whether a slot or log line used
// the pending name or the opened drive's label.
std::shared_ptr<Daemon> record(const OpenRequest& r) {
  auto d = std::make_shared<Daemon>();
  d->root = r.root;
  d->name = r.name;
  d->label = r.name + "-label";
  return d;
}

class FleetTest : public ::testing::Test {
 protected:
  // Runs before each test because the log path lies in the fixture's own temporary directory.
  void SetUp() override { configure_log({dir.path(), dir.join("daemon.log"), false, [] { return int64_t{7}; }}); }
  testing::TempDir dir;
};

TEST_F(FleetTest, SlotsStartPendingWithTheirNameAndServeOnceOpened) {
  Fleet fleet({{"", "alpha", dir.path(), {}}}, 64, 4, [](const OpenRequest& r) { return Result<std::shared_ptr<Daemon>, OpenRefusal>(record(r)); });
  Slot& slot = *fleet.slot(0);
  EXPECT_TRUE(slot.pending());
  // The slot puts its name in front of the reason, so callers can pass the text on without adding
  // the drive.
  EXPECT_EQ(slot.serving().error(), "alpha: this drive has not been opened yet");
  EXPECT_EQ(slot.name(), "alpha");
  EXPECT_EQ(fleet.slot(1), nullptr);
  EXPECT_EQ(fleet.slot_name(1), "the fleet (no drives yet)");

  testing::StderrCapture err;
  EXPECT_EQ(fleet.mount_pending(), 1u);
  EXPECT_FALSE(slot.pending());
  EXPECT_EQ(slot.name(), "alpha-label");
  // Both figures are 64 because a single drive's hot share is the smaller of 64 MiB and 2 GiB,
  // which is the whole budget.
  EXPECT_EQ(err.count("pelkos-daemon: alpha-label: up to 64 MB of the shared cache budget, 64 MB of it held as verified plaintext"), 1u);
  EXPECT_EQ(err.count("pelkos-daemon: alpha-label: mounted"), 1u);
  // A serving slot stays serving; mounting again opens nothing.
  EXPECT_EQ(fleet.mount_pending(), 0u);
  // This opener can only fail, so a successful answer proves that the slot returned before calling
  // it.
  auto again = slot.mount([](const OpenRequest&) -> Result<std::shared_ptr<Daemon>, OpenRefusal> { return Err(std::string("x")); });
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(again->already);
}

TEST_F(FleetTest, AFailedMountReplacesTheReasonAndANarrowOpenerLeavesIt) {
  int calls = 0;
  Fleet failing({{"", "beta", dir.path(), {}}}, 64, 4, [&](const OpenRequest&) -> Result<std::shared_ptr<Daemon>, OpenRefusal> {
    ++calls;
    return Err("the key is missing (attempt " + std::to_string(calls) + ")");
  });
  testing::StderrCapture err;
  EXPECT_EQ(failing.mount_pending(), 0u);
  EXPECT_EQ(failing.mount_pending(), 0u);
  // The opener ran in both rounds, and the slot keeps the newest reason: attempt 2 has replaced
  // attempt 1.
  EXPECT_EQ(failing.slot(0)->serving().error(), "beta: the key is missing (attempt 2)");
  EXPECT_EQ(err.count("pelkos-daemon: not serving yet: beta: the key is missing (attempt 1)"), 1u);

  // Without an opener the slot keeps the reason it was born with.
  Fleet unopened({{"", "gamma", dir.path(), {}}}, 64, 4);
  // With no opener the mount fails before a request is built, and the pending state is left
  // untouched.
  EXPECT_EQ(unopened.mount_pending(), 0u);
  EXPECT_EQ(unopened.slot(0)->serving().error(), "gamma: this drive has not been opened yet");
  EXPECT_EQ(err.count("pelkos-daemon: not serving yet: gamma: this drive has not been opened yet"), 1u);
}

// Mounts are retried every few seconds and on every key handover: a slot says why it stays pending
// once per cause, with the refusal's own line, and again only when the cause changes.
TEST_F(FleetTest, APendingReasonIsSaidOncePerCause) {
  struct Round {
    const char* reason;
    bool said;
  };
  // The last round returns to the first cause after a different one and is said again: the
  // comparison is with the previous failure, not with every cause seen so far.
  const std::vector<Round> rounds = {
      {"id.tmp: No such file or directory", true},  {"id.tmp: No such file or directory", false},
      {"id.tmp: No such file or directory", false}, {"the key is missing", true},
      {"the key is missing", false},                {"id.tmp: No such file or directory", true},
  };
  // The opener captures this index by reference, so advancing the loop below changes the reason it
  // gives.
  size_t at = 0;
  Fleet fleet({{"", "beta", dir.path(), {}}}, 64, 4,
              [&](const OpenRequest&) -> Result<std::shared_ptr<Daemon>, OpenRefusal> {
                const std::string reason = rounds[at].reason;
                return Err(OpenRefusal(reason, false, "beta: NOT SERVED [disk]: " + reason));
              });
  for (at = 0; at < rounds.size(); ++at) {
    // A new capture for each round keeps the counts separate; one shared capture would add earlier
    // rounds' lines to later ones.
    testing::StderrCapture err;
    EXPECT_EQ(fleet.mount_pending(), 0u);
    const std::string reason = rounds[at].reason;
    const size_t want = rounds[at].said ? 1 : 0;
    EXPECT_EQ(err.count("pelkos-daemon: beta: NOT SERVED [disk]: " + reason), want) << "round " << at;
    EXPECT_EQ(err.count("pelkos-daemon: not serving yet: beta: " + reason), want) << "round " << at;
    // A new cause gives exactly two lines, the refusal's own and the "not serving yet" one; a
    // repeated cause gives none. The total also catches any unexpected line.
    EXPECT_EQ(err.lines().size(), 2 * want) << "round " << at << ": " << err.text();
    EXPECT_EQ(fleet.slot(0)->serving().error(), "beta: " + reason);
  }

  // Without an opener the reason never changes: said on the first round only.
  Fleet unopened({{"", "gamma", dir.path(), {}}}, 64, 4);
  testing::StderrCapture err;
  for (int round = 0; round < 3; ++round) EXPECT_EQ(unopened.mount_pending(), 0u);
  EXPECT_EQ(err.count("pelkos-daemon: not serving yet: gamma: this drive has not been opened yet"), 1u);
}

TEST_F(FleetTest, BudgetsAndHotShares) {
  // In the two-drive row, 1 GiB over two is 536870912, below the 2 GiB ceiling's half of
  // 1073741824, so the budget decides. In the last row the share starts at 1 GiB and is cut to the
  // drive's limit of 268435456.
  struct Case {
    size_t drives;
    uint64_t budget_mb;
    std::optional<uint64_t> limit;
    uint64_t budget;
    uint64_t hot;
  } cases[] = {
      {3, 3072, {}, 3221225472, 715827882},  // 2 GiB over three, below a third of 3 GiB
      {1, 64, {}, 67108864, 67108864},
      {2, 1024, {}, 1073741824, 536870912},
      {1, 4096, {}, 4294967296, 2147483648},
      {1, 1024, 268435456, 268435456, 268435456},  // a drive's own lower limit caps both
  };
  for (const Case& c : cases) {
    std::vector<SlotPlan> plans;
    for (size_t i = 0; i < c.drives; ++i) plans.push_back({"", "d" + std::to_string(i), dir.path(), c.limit});
    Fleet fleet(std::move(plans), c.budget_mb, 8);
    // The fleet still reports the whole budget when its drives have lower limits, since a limit
    // narrows only the slot.
    EXPECT_EQ(fleet.budget(), c.budget_mb << 20);
    for (size_t i = 0; i < c.drives; ++i) {
      EXPECT_EQ(fleet.slot(i)->budget(), c.budget) << c.drives << " drives, " << c.budget_mb << " MB";
      EXPECT_EQ(fleet.slot(i)->hot(), c.hot) << c.drives << " drives, " << c.budget_mb << " MB";
      EXPECT_EQ(fleet.slot(i)->workers(), 8u);
    }
  }
  // Building an empty fleet still computes a hot share, so this also covers the divisor's floor of
  // one.
  EXPECT_EQ(Fleet({}, 64, 8).size(), 0u);
}

// The first opener is held inside the slot's exclusive lock while a second thread asks for the
// same drive. The second blocks on that lock, then finds the slot no longer pending and opens
// nothing.
TEST_F(FleetTest, TwoConcurrentMountPendingCallsOpenTheDriveOnce) {
  std::mutex mu;
  std::condition_variable cv;
  int entered = 0;
  bool release = false;
  std::atomic<int> started{0};
  Fleet fleet(
      {{"", "delta", dir.path(), {}}}, 64, 4,
      [&](const OpenRequest& r) -> Result<std::shared_ptr<Daemon>, OpenRefusal> {
        std::unique_lock lock(mu);
        ++entered;
        cv.notify_all();
        // The first opening holds on until the test lets it go, long enough for a second caller
        // that was not kept out to open the drive too.
        cv.wait(lock, [&] { return release; });
        return record(r);
      },
      [&](const std::shared_ptr<Daemon>&) { started++; });
  testing::StderrCapture err;
  size_t a = 0, b = 0;
  std::thread first([&] { a = fleet.mount_pending(); });
  {
    std::unique_lock lock(mu);
    // Waiting for the first opener to be entered fixes the order: the slot's lock is already held
    // when the second thread starts.
    cv.wait(lock, [&] { return entered == 1; });
  }
  std::thread second([&] { b = fleet.mount_pending(); });
  {
    std::unique_lock lock(mu);
    // This wait is expected to run its full 300 ms, and ends early only if a second opening gets
    // in. Releasing at once could let the first finish before the second had tried.
    cv.wait_for(lock, std::chrono::milliseconds(300), [&] { return entered > 1; });
    release = true;
    cv.notify_all();
  }
  first.join();
  second.join();
  EXPECT_EQ(entered, 1);
  // The sum is checked because only the total matters: one drive opened, whichever thread reports
  // it.
  EXPECT_EQ(a + b, 1u);
  EXPECT_EQ(started.load(), 1);
  EXPECT_EQ(err.count("delta-label: mounted"), 1u);
}

TEST_F(FleetTest, TheLabelIsReadAfreshWhileLogLinesKeepTheOpeningOne) {
  testing::TempDir root;
  root.write("label", "Holiday");
  // A bare record is enough here, as label_now reads only the root and the name.
  Daemon d;
  d.root = root.path();
  d.name = "epsilon";
  d.label = "Holiday";
  EXPECT_EQ(d.label_now(), "Holiday");
  root.write("label", "Work");
  // The changed file shows up at the next call without any reopening, while the stored label below
  // stays as it was set.
  EXPECT_EQ(d.label_now(), "Work");
  EXPECT_EQ(d.label, "Holiday");
}

}  // namespace
}  // namespace pelk::service
