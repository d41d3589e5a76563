#include "daemon/service/workers/upkeep/snapshot_worker.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "daemon/remote/lease/live_r2.h"
#include "daemon/service/drives/credentials/layout_slot.h"
#include "testing/log_capture.h"
#include "testing/memory_store.h"
#include "testing/snapshot_drive.h"
#include "daemon/core/index/index.h"

namespace pelk::service {
namespace {

constexpr int64_t kSecond = 1'000'000'000;

// The world one snapshot worker looks at: the index's map versions, the store, and what each take
// and confirmation answers. Every step sleeps the interval the last look asked for.
struct World {
  int64_t now = 7 * kSecond;
  int64_t current = 5;
  std::optional<int64_t> snapshotted = 4;
  std::optional<std::string> no_route;
  std::deque<std::optional<snapshot::SnapshotError>> take_failures;  // front first; empty: takes succeed
  std::vector<int64_t> taken_at;                         // seconds since start
  std::vector<int64_t> confirmed_at;
  std::shared_ptr<testing::MemoryStore> store = std::make_shared<testing::MemoryStore>();
  int64_t start = now;

  SnapshotSchedule schedule() {
    SnapshotSchedule::Ops ops{
        .route = [this]() -> Result<SnapshotRoute, std::string> {
          if (no_route) return Err(*no_route);
          return SnapshotRoute{store, "team/x"};
        },
        .versions = [this]() -> index::IndexResult<index::MapVersions> {
          return index::MapVersions{current, snapshotted};
        },
        .take = [this](snapshot::Store& used, const std::string& prefix)
            -> snapshot::SnapshotResult<snapshot::Taken> {
          EXPECT_EQ(&used, store.get());
          EXPECT_EQ(prefix, "team/x");
          taken_at.push_back((now - start) / kSecond);
          if (!take_failures.empty()) {
            std::optional<snapshot::SnapshotError> failure = take_failures.front();
            take_failures.pop_front();
            if (failure) return Err(std::move(*failure));
          }
          snapshotted = current;
          snapshot::Taken taken;
          taken.generation = 12;
          taken.copied = 3 * 1'048'576 + 5;
          taken.sealed = 2 * 1'048'576;
          taken.copy_time = std::chrono::milliseconds(1340);
          taken.pruned = 1;
          now += 4 * kSecond;  // the take itself lasts 4 s
          return taken;
        },
        .confirm = [this](snapshot::Store&, const std::string&)
            -> snapshot::SnapshotResult<std::optional<uint64_t>> {
          confirmed_at.push_back((now - start) / kSecond);
          return std::optional<uint64_t>(12);
        },
    };
    return SnapshotSchedule("Drive A", std::move(ops), [this] { return now; });
  }

  // Sleeps and looks `n` times, changing the map before each look when `changing`; answers the
  // intervals asked for.
  std::vector<int64_t> run(SnapshotSchedule& s, int n, bool changing = false) {
    std::vector<int64_t> asked;
    for (int i = 0; i < n; ++i) {
      now += s.interval().count() * kSecond;
      if (changing) ++current;
      asked.push_back(s.look().count());
    }
    return asked;
  }
};

TEST(SnapshotSchedule, AQuietDirtyIndexIsSnapshottedOnceAfterThirtySecondsOfQuiet) {
  testing::StderrCapture err;
  World world;
  SnapshotSchedule s = world.schedule();
  EXPECT_EQ(world.run(s, 4), (std::vector<int64_t>{15, 15, 15, 15}));
  // Looks at 15, 30, 45 and 64 s: the first starts the change clock, the third finds 30 s of quiet.
  EXPECT_EQ(world.taken_at, std::vector<int64_t>{45});
  EXPECT_EQ(world.confirmed_at, std::vector<int64_t>{15});  // the take counts as a confirmation
  EXPECT_EQ(err.lines(), std::vector<std::string>{
                             "pelkos-daemon: Drive A: index snapshot generation 12 uploaded: 3 MB copied in 1.3s, 2 MB "
                             "sealed, 4.0s in all; pruned 1"});
}

TEST(SnapshotSchedule, AnUnchangedIndexIsNeverTakenButConfirmedEverySixHours) {
  World world;
  world.snapshotted = world.current;
  SnapshotSchedule s = world.schedule();
  world.run(s, 6 * 240 + 1);  // six hours of looks, and one more
  EXPECT_TRUE(world.taken_at.empty());
  EXPECT_EQ(world.confirmed_at, (std::vector<int64_t>{15, 15 + 21600}));
}

TEST(SnapshotSchedule, ALargeLagIsSnapshottedAtTheFirstLook) {
  struct Case {
    int64_t current;
    std::optional<int64_t> snapshotted;
    bool at_first_look;
  };
  for (const Case& c : {Case{10'000, std::nullopt, true}, Case{10'005, 5, true}, Case{10'004, 5, false},
                        Case{3, 9, false}}) {
    World world;
    world.current = c.current;
    world.snapshotted = c.snapshotted;
    SnapshotSchedule s = world.schedule();
    world.run(s, 1);
    EXPECT_EQ(world.taken_at, c.at_first_look ? std::vector<int64_t>{15} : std::vector<int64_t>{})
        << c.current << " over " << c.snapshotted.value_or(-1);
  }
}

TEST(SnapshotSchedule, AChangingIndexWaitsThirtyMinutesAndNeverLessThanFiveBetweenSnapshots) {
  World world;
  SnapshotSchedule s = world.schedule();
  world.run(s, 240, /*changing=*/true);
  // Before the first snapshot the worker counts as 300 s past one; each take lasts 4 s.
  EXPECT_EQ(world.taken_at, (std::vector<int64_t>{1500, 1500 + 4 + 1800}));

  // Right after a snapshot a quiet spell waits out the least gap of 300 s.
  World quiet;
  quiet.current = 10'010;
  quiet.snapshotted = std::nullopt;
  SnapshotSchedule q = quiet.schedule();
  quiet.run(q, 1);
  ++quiet.current;
  quiet.run(q, 40);
  ASSERT_EQ(quiet.taken_at.size(), 2u);
  EXPECT_GE(quiet.taken_at[1] - (quiet.taken_at[0] + 4), 300);
  EXPECT_LT(quiet.taken_at[1] - (quiet.taken_at[0] + 4), 300 + 15);
}

TEST(SnapshotSchedule, FailuresBackOffAndASuccessReturnsToFifteenSeconds) {
  testing::StderrCapture err;
  World world;
  world.current = 20'000;
  world.snapshotted = std::nullopt;
  world.take_failures = {snapshot::SnapshotError::store("store down"), snapshot::SnapshotError::store("store down")};
  SnapshotSchedule s = world.schedule();
  EXPECT_EQ(world.run(s, 3), (std::vector<int64_t>{60, 120, 15}));
  EXPECT_EQ(world.taken_at, (std::vector<int64_t>{15, 75, 195}));
  ASSERT_GE(err.lines().size(), 1u);
  EXPECT_EQ(err.lines()[0],
            "pelkos-daemon: Drive A: index snapshot failed: snapshot backend: store down; the backend's copy of the map "
            "is behind this Mac's; retrying in 60s");

  testing::StderrCapture none;
  World stranded;
  stranded.no_route = "no lease yet";
  SnapshotSchedule n = stranded.schedule();
  EXPECT_EQ(stranded.run(n, 8), (std::vector<int64_t>{60, 120, 240, 480, 960, 1800, 1800, 1800}));
  EXPECT_TRUE(stranded.taken_at.empty());
  EXPECT_TRUE(stranded.confirmed_at.empty());
  EXPECT_EQ(none.lines()[0],
            "pelkos-daemon: Drive A: INDEX BACKUP AT RISK: no credential to snapshot with: no lease yet; retrying in 60s");
}

// A failure that lasts is said once per cause over its retry rounds, however its figures move; a
// new cause is said at once, and the same cause again once a snapshot got through between.
TEST(SnapshotSchedule, ALastingFailureIsSaidOncePerCauseOverItsRetries) {
  using snapshot::SnapshotError;
  constexpr uint64_t kMiB = 1'048'576;
  const auto full = [&](uint64_t free_mib) { return SnapshotError::no_space(free_mib * kMiB, 4769 * kMiB, 0); };
  const std::string behind = "; the backend's copy of the map is behind this Mac's; retrying in ";
  const std::string full_49 =
      "pelkos-daemon: Drive A: index snapshot failed: snapshot not started: 49 MB free, 0 MB of it promised to writes "
      "in flight, where the copy and the floor need 4769 MB";
  struct Case {
    const char* what;
    std::vector<std::optional<SnapshotError>> rounds;  // nullopt: that round's take succeeds
    std::vector<std::string> said;                     // the failure lines, in order
  };
  const std::vector<Case> cases = {
      {"a full disk whose free space moves each round",
       {full(49), full(51), full(47), full(49), full(50), full(48)},
       {full_49 + behind + "60s"}},
      {"a full disk, then the store down, then the disk full again",
       {full(49), full(49), SnapshotError::store("store down"), SnapshotError::store("store down"), full(40)},
       {full_49 + behind + "60s",
        "pelkos-daemon: Drive A: index snapshot failed: snapshot backend: store down" + behind + "240s",
        "pelkos-daemon: Drive A: index snapshot failed: snapshot not started: 40 MB free, 0 MB of it promised to "
        "writes in flight, where the copy and the floor need 4769 MB" +
            behind + "960s"}},
      {"a full disk, a snapshot taken once room came, then the disk full again",
       {full(49), full(49), std::nullopt, full(49)},
       {full_49 + behind + "60s", full_49 + behind + "60s"}},
  };
  for (const Case& c : cases) {
    testing::StderrCapture err;
    World world;
    world.current = 20'000;  // lag enough that every look is due but for the least gap after a take
    world.snapshotted = std::nullopt;
    world.take_failures.assign(c.rounds.begin(), c.rounds.end());
    SnapshotSchedule s = world.schedule();
    // Each round is a look that takes; after a taken snapshot the next takes come once the least
    // gap of 300 s is out, so the worker looks until every round was taken.
    for (int looks = 0; world.taken_at.size() < c.rounds.size() && looks < 1000; ++looks) {
      if (world.taken_at.size() > 0 && world.snapshotted == world.current) ++world.current;
      world.run(s, 1);
    }
    ASSERT_EQ(world.taken_at.size(), c.rounds.size()) << c.what;
    std::vector<std::string> said;
    for (const std::string& line : err.lines()) {
      if (line.find("index snapshot failed") != std::string::npos) said.push_back(line);
    }
    EXPECT_EQ(said, c.said) << c.what;
  }

  // No credential to snapshot with, round after round as the wait doubles: said once.
  testing::StderrCapture none;
  World stranded;
  stranded.no_route = "no lease yet";
  SnapshotSchedule n = stranded.schedule();
  stranded.run(n, 8);
  EXPECT_EQ(none.lines(), std::vector<std::string>{"pelkos-daemon: Drive A: INDEX BACKUP AT RISK: no credential to "
                                                   "snapshot with: no lease yet; retrying in 60s"});
}

// The worker's own ops over a real index and store: the first quiet look takes a generation whose
// HEAD the store then holds, and a later look finds the index clean and only confirms it.
TEST(SnapshotOps, AQuietLookSnapshotsTheDrivesIndexAndLaterLooksConfirmIt) {
  testing::SnapshotDrive files;
  auto index = index::Index::open(files.index_path());
  ASSERT_TRUE(index.ok()) << index.error().display();
  Daemon drive;
  drive.root = files.root();
  auto store = std::make_shared<testing::MemoryStore>();
  SnapshotSchedule::Ops ops = snapshot_ops(drive, *index, files.cipher(), testing::roomy_take());
  ops.route = [&]() -> Result<SnapshotRoute, std::string> { return SnapshotRoute{store, testing::kSnapshotPrefix}; };
  int64_t now = 0;
  SnapshotSchedule s("Drive A", std::move(ops), [&] { return now; });
  testing::StderrCapture err;
  for (int i = 0; i < 3; ++i) {
    now += 15 * kSecond;
    s.look();
  }
  EXPECT_EQ(err.count("pelkos-daemon: Drive A: index snapshot generation 1 uploaded: "), 1u) << err.text();
  EXPECT_TRUE(store->object(files.head_key()).has_value());
  const size_t calls = store->calls().size();
  now += 15 * kSecond;
  s.look();
  EXPECT_EQ(store->calls().size(), calls);  // the take counted as the confirmation
  now += 21'600 * kSecond;
  s.look();
  EXPECT_GT(store->calls().size(), calls);
  EXPECT_EQ(err.count("snapshot generation"), 1u);
  EXPECT_EQ(err.count("AT RISK"), 0u) << err.text();
}

TEST(SnapshotRoute, ALayoutTwoDriveWithoutAWorkspaceCredentialNeverUsesTheDriveCredential) {
  auto fixed = lease::LiveR2::fixed(s3::R2("http://127.0.0.1:9", "bucket", "id", "secret"));
  struct Case {
    std::optional<uint64_t> lease_layout;
    bool pinned_2;
  };
  for (const Case& c : {Case{2, false}, Case{1, true}, Case{std::nullopt, true}}) {
    Daemon drive;
    drive.live = fixed;
    drive.layout = std::make_shared<LayoutSlot>();
    drive.layout->put(Leased{c.lease_layout, "object-read-only", "team/x", std::nullopt, nullptr});
    if (c.pinned_2) drive.layout->pin_layout_2();
    auto route = snapshot_route(drive);
    ASSERT_FALSE(route.ok());
    EXPECT_EQ(route.error(), std::string(kNoWorkspaceForSnapshots));
  }
  // A drive of layout 1, or one with static credentials, writes with its own credential.
  Daemon leased;
  leased.live = fixed;
  leased.layout = std::make_shared<LayoutSlot>();
  leased.layout->put(Leased{1, "object-read-write", "team/x", std::nullopt, nullptr});
  Daemon fixed_only;
  fixed_only.live = fixed;
  for (const Daemon* drive : {&leased, &fixed_only}) {
    auto route = snapshot_route(*drive);
    ASSERT_TRUE(route.ok()) << route.error();
    EXPECT_EQ(route->prefix, std::get<lease::Client>(fixed->client())->prefix());
  }
}

}  // namespace
}  // namespace pelk::service
