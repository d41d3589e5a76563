/*
 * Runs CompactionCycle by hand, one run() per simulated minute, against a fake clock and a fake
 * tick, so neither the worker thread nor its nap is involved. A Compacting holds the drive, the
 * handover and the scripted answers; its cycle() binds them to a CompactionCycle by reference. The
 * cases then change that world and check three things: what the tick received, what its hooks
 * answered and which log lines came out. Whether run() returns true tells a mere delay apart from
 * a worker that ends.
 */
#include "daemon/service/workers/upkeep/compaction_worker.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "daemon/service/drives/credentials/layout_slot.h"
#include "testing/log_capture.h"

namespace pelk::service {
namespace {

constexpr int64_t kSecond = 1'000'000'000;

std::shared_ptr<const s3::R2> client() {
  return std::make_shared<const s3::R2>(s3::R2("http://127.0.0.1:9", "bucket", "id", "secret"));
}

// A layout-2 drive with a workspace, signed in, every credential in hand: each test takes one thing
// away. The fake tick records what it was handed and whether the hooks would let a pass go on.
struct Compacting {
  Daemon drive;
  Handover signed_in;
  Handover nobody;
  // cycle() dereferences this pointer once, so a case that swaps in `nobody` must do so before it
  // builds the cycle.
  Handover* handover = &signed_in;
  int64_t now = 5000 * kSecond;
  bool unsent = false;
  // An empty optional here, as opposed to an error, is how the layout-1 case is scripted.
  index::IndexResult<std::optional<int64_t>> pinned = std::optional<int64_t>(2);
  std::vector<std::string> rounds;  // "{prefix} {workspace}" of every tick
  std::vector<bool> would_pass;

  Compacting() {
    drive.id = "drv";
    drive.label = "Drive A";
    drive.gateway_url = "http://127.0.0.1:9";
    drive.live = lease::LiveR2::fixed(s3::R2("http://127.0.0.1:9", "bucket", "id", "secret"));
    drive.layout = std::make_shared<LayoutSlot>();
    lease(Leased{2, "object-read-only", "d/drv/", "d/drv/w/mac1/", client()});
    signed_in.hand("org", "token");
  }
  void lease(Leased leased) { drive.layout->put(std::move(leased)); }

  // The lambdas capture `this`, so the Compacting must stay in place and outlive the cycle. They
  // read `pinned`, `unsent` and `now` when called, which lets a case change them after
  // construction.
  CompactionCycle cycle() {
    CompactionCycle::Ops ops{
        .pinned_layout = [this] { return pinned; },
        .unsent = [this] { return unsent; },
        .tick =
            [this](const CompactionRound& round) {
              rounds.push_back(round.prefix + " " + round.workspace);
              // The hooks are asked inside the tick, as a real pass would ask them, and under the
              // default Policy.
              would_pass.push_back(round.hooks.may_go_on(compact::Policy{}));
            },
    };
    return CompactionCycle(drive, *handover, std::move(ops), [this] { return now; });
  }
  void read_ago(int64_t seconds) {
    std::lock_guard hold(drive.last_read.lock);
    // The fake nanoseconds are wrapped as a steady_clock time point so that last_read and the
    // cycle's clock share one scale.
    drive.last_read.value = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(now - seconds * kSecond));
  }
};

// The tick runs in every case; only the hooks' answer differs. With the default policy 600 seconds
// without a read is enough and 540 is not, and a drive never read is measured from the worker's
// start.
TEST(CompactionCycle, TheHooksKeepAPassFromADriveInUse) {
  struct Case {
    std::string what;
    std::function<void(Compacting&)> set;
    int64_t minutes_after_start;
    bool passes;
  };
  const std::vector<Case> cases = {
      {"never read, 10 minutes after start", [](Compacting&) {}, 10, true},
      {"never read, 9 minutes after start", [](Compacting&) {}, 9, false},
      {"read 5 minutes ago", [](Compacting& c) { c.read_ago(300); }, 60, false},
      {"read 10 minutes ago", [](Compacting& c) { c.read_ago(600); }, 60, true},
      {"index being built", [](Compacting& c) { c.drive.converging.store(true); }, 60, false},
      {"blocks not sent yet", [](Compacting& c) { c.unsent = true; }, 60, false},
  };
  for (const Case& c : cases) {
    Compacting world;
    CompactionCycle cycle = world.cycle();
    // The clock moves after the cycle has taken its start time and before the case is applied.
    // With 60 minutes, now becomes 8600 s, so read_ago(300) puts the last read at 8300 s.
    world.now += c.minutes_after_start * 60 * kSecond;
    c.set(world);
    EXPECT_TRUE(cycle.run()) << c.what;
    // The workspace is the last segment of the write prefix: "d/drv/w/mac1/" gives "mac1".
    EXPECT_EQ(world.rounds, std::vector<std::string>{"d/drv/ mac1"}) << c.what;
    EXPECT_EQ(world.would_pass, std::vector<bool>{c.passes}) << c.what;
  }
}

TEST(CompactionCycle, ALayoutOneDriveSaysItHasNoCompactionOnceAndEnds) {
  testing::StderrCapture err;
  Compacting world;
  world.pinned = std::optional<int64_t>();
  world.lease(Leased{1, "object-read-write", "d/drv/", std::nullopt, nullptr});
  CompactionCycle cycle = world.cycle();
  EXPECT_FALSE(cycle.run());
  EXPECT_TRUE(world.rounds.empty());
  EXPECT_EQ(err.lines(), std::vector<std::string>{"pelkos-daemon: Drive A: storage layout 1 has no compaction"});
}

// Three runs per case show that the silence lasts and that the return value stays the same. Only
// the missing lease slot ends the worker; the other cases may still clear up, so run() keeps
// returning true.
TEST(CompactionCycle, WhatOnlyDelaysCompactionEndsTheCycleWithoutAWord) {
  struct Case {
    std::string what;
    std::function<void(Compacting&)> set;
    bool goes_on;
  };
  const std::vector<Case> cases = {
      {"no lease slot", [](Compacting& c) { c.drive.layout.reset(); }, false},
      {"no lease yet", [](Compacting& c) { c.drive.layout = std::make_shared<LayoutSlot>(); }, true},
      {"pinned layout unreadable",
       [](Compacting& c) { c.pinned = Err(index::IndexError(index::IndexError::InUse{"/", "locked"})); }, true},
      {"a lease that does not fit",
       [](Compacting& c) { c.lease(Leased{2, "object-read-write", "d/drv/", "d/drv/w/mac1/", client()}); }, true},
      {"not signed in", [](Compacting& c) { c.handover = &c.nobody; }, true},
      {"no gateway address", [](Compacting& c) { c.drive.gateway_url.reset(); }, true},
  };
  for (const Case& c : cases) {
    testing::StderrCapture err;
    Compacting world;
    c.set(world);
    CompactionCycle cycle = world.cycle();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cycle.run(), c.goes_on) << c.what;
    EXPECT_TRUE(world.rounds.empty()) << c.what;
    EXPECT_EQ(err.text(), "") << c.what;
  }
}

// Nine runs in three phases must give exactly three lines. In the second phase both the gateway
// address and the credential are unusable, and only the gateway's reason is logged; the
// credential's reason appears once the address is usable again.
TEST(CompactionCycle, AReasonToWaitIsSaidOnceAndTheGatewaysComesFirst) {
  testing::StderrCapture err;
  Compacting world;
  world.lease(Leased{2, "object-read-only", "d/drv/", std::nullopt, nullptr});
  CompactionCycle cycle = world.cycle();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(cycle.run());

  world.lease(Leased{2, "object-read-only", "d/drv/", "d/drv/w/mac1/", client()});
  world.drive.gateway_url = "http://gateway.invalid";  // neither https nor loopback
  world.drive.live = lease::LiveR2::waiting("the first lease has not come yet");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(cycle.run());
  // Kept now, while it is the last line, because the next phase adds another one after it.
  const std::string gateway_said = err.lines().back();

  world.drive.gateway_url = "http://127.0.0.1:9";
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(cycle.run());
  EXPECT_TRUE(world.rounds.empty());
  ASSERT_EQ(err.lines().size(), 3u) << err.text();
  EXPECT_EQ(err.lines()[0], "pelkos-daemon: Drive A: this Mac holds no workspace on this drive, so it compacts nothing");
  EXPECT_TRUE(gateway_said.starts_with("pelkos-daemon: Drive A: compaction waits: ")) << gateway_said;
  EXPECT_EQ(err.lines()[2],
            "pelkos-daemon: Drive A: compaction waits for a credential: the first lease has not come yet");
}

}  // namespace
}  // namespace pelk::service
