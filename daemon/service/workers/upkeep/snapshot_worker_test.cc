#include "daemon/service/workers/upkeep/snapshot_worker.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "daemon/core/durability/snapshot/head.h"
#include "daemon/core/durability/snapshot/names.h"
#include "daemon/remote/gateway/gateway.h"
#include "daemon/remote/lease/lease.h"
#include "daemon/remote/lease/live_r2.h"
#include "daemon/remote/lease/stores.h"
#include "daemon/service/drives/credentials/layout_slot.h"
#include "testing/log_capture.h"
#include "testing/memory_store.h"
#include "testing/moto.h"
#include "testing/snapshot_drive.h"
#include "daemon/core/index/index.h"
#include "tools/gateway-standin/standin.h"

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
          return SnapshotRoute{store, "team/x", nullptr, std::nullopt};
        },
        .versions = [this]() -> index::IndexResult<index::MapVersions> {
          return index::MapVersions{current, snapshotted};
        },
        .take = [this](const SnapshotRoute& route) -> snapshot::SnapshotResult<snapshot::Taken> {
          EXPECT_EQ(route.store.get(), store.get());
          EXPECT_EQ(route.prefix, "team/x");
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
        .confirm = [this](const SnapshotRoute&) -> snapshot::SnapshotResult<std::optional<uint64_t>> {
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
  ops.route = [&]() -> Result<SnapshotRoute, std::string> {
    return SnapshotRoute{store, testing::kSnapshotPrefix, nullptr, std::nullopt};
  };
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

// Where each kind of drive writes its snapshots. On layout 2 (the lease says so, or the drive was
// pinned to it) a Mac writes under its own workspace and reads the drive's prefix only as the place
// its snapshots were kept before; any other drive writes under its own credential's prefix.
TEST(SnapshotRoute, ALayoutTwoDriveSnapshotsUnderThisMacsWorkspace) {
  auto fixed = lease::LiveR2::fixed(s3::R2::with_prefix(s3::R2("http://127.0.0.1:9", "bucket", "id", "secret"), "d/x/"));
  auto writes = std::make_shared<const s3::R2>("http://127.0.0.1:9", "bucket", "id2", "secret2");
  struct Case {
    std::string what;
    std::optional<uint64_t> lease_layout;
    bool pinned_2;
    std::optional<std::string> write_prefix;
    std::string prefix;                         // where the route writes
    std::optional<std::string> earlier_prefix;  // where it may still read
  };
  const std::vector<Case> cases = {
      {"a layout-2 lease", 2, false, "d/x/w/dev-a/", "d/x/w/dev-a/", "d/x/"},
      {"a drive pinned to layout 2, its lease naming no layout", std::nullopt, true, "d/x/w/dev-b/", "d/x/w/dev-b/",
       "d/x/"},
      {"a layout-1 lease", 1, false, std::nullopt, "d/x", std::nullopt},
  };
  for (const Case& c : cases) {
    Daemon drive;
    drive.live = fixed;
    drive.layout = std::make_shared<LayoutSlot>();
    drive.layout->put(Leased{c.lease_layout, c.write_prefix ? "object-read-only" : "object-read-write", "d/x/",
                             c.write_prefix, c.write_prefix ? writes : nullptr});
    if (c.pinned_2) drive.layout->pin_layout_2();
    auto route = snapshot_route(drive);
    ASSERT_TRUE(route.ok()) << c.what << ": " << route.error();
    EXPECT_EQ(route->prefix, c.prefix) << c.what;
    EXPECT_EQ(route->earlier_prefix, c.earlier_prefix) << c.what;
    EXPECT_EQ(route->earlier_store != nullptr, c.earlier_prefix.has_value()) << c.what;
  }
}

// Two Macs on one layout-2 drive, leased by the gateway stand-in over a real moto store, each with
// its own index of the drive and its own snapshot worker. Each keeps a lineage of its own under its
// workspace: the second Mac's snapshots run, and nobody is told its index does not descend from
// the HEAD. A Mac whose snapshots an earlier build kept under the drive's prefix still has them
// confirmed there, and its next take continues that lineage in its workspace.
TEST(SnapshotOps, EachMacOfASharedDriveKeepsItsOwnSnapshotLineage) {
  std::string why;
  auto moto = testing::MotoServer::start(&why);
  ASSERT_TRUE(moto) << why;
  constexpr const char* kDeviceA = "a0a0a0a0-0000-4000-8000-00000000000a";
  constexpr const char* kDeviceB = "b0b0b0b0-0000-4000-8000-00000000000b";
  const std::string drive_prefix = "d/drv/";

  enum class Earlier { None, ByA };  // snapshots an earlier build of Mac A kept under the drive prefix
  struct Case {
    std::string what;
    Earlier earlier;
    bool a_first;      // Mac A's worker runs its looks before the Mac under test
    bool a_under_test; // else Mac B is under test
    uint64_t generation;            // the generation the Mac under test uploads
    std::optional<std::string> note;  // a warning its take gives
  };
  const std::vector<Case> cases = {
      {"the second Mac after the first published in its workspace", Earlier::None, true, false, 1, std::nullopt},
      {"the second Mac beside the first's snapshots under the drive prefix", Earlier::ByA, false, false, 1,
       std::nullopt},
      {"the first Mac whose lineage an earlier build kept under the drive prefix", Earlier::ByA, false, true, 2,
       "this Mac's index snapshots now go to its own workspace: generation 2 continues this index's lineage from "
       "generation 1, whose HEAD stays at d/drv/snapshots/"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bucket = "own-lineage-" + std::to_string(++n);
    ASSERT_TRUE(moto->create_bucket(bucket, &why)) << why;
    testing::TempDir state("pelk-own-lineage");
    standin::Options opt;
    opt.db_path = state.join("gateway.db");
    opt.store_endpoint = moto->endpoint();
    opt.bucket = bucket;
    opt.tokens = {kDeviceA, kDeviceB};
    opt.storage_layout = 2;
    opt.scope = "object-read-only";
    opt.workspace = true;
    auto authority = standin::Standin::start(opt, &why);
    ASSERT_TRUE(authority) << why;

    // One Mac: its drive root (both hold the same drive key), its lease and its drive record.
    struct Mac {
      testing::SnapshotDrive files{7};
      std::optional<index::Index> index;
      Daemon drive;
    };
    Mac macs[2];
    const char* devices[2] = {kDeviceA, kDeviceB};
    for (int i = 0; i < 2; ++i) {
      auto gw = gateway::Gateway::create(authority->base(), devices[i]);
      ASSERT_TRUE(gw.ok()) << gw.error().text();
      auto leased = lease::lease(*gw, "drv");
      ASSERT_TRUE(leased.ok()) << leased.error().text();
      ASSERT_TRUE(leased->write) << "the stand-in hands layout-2 leases a workspace credential";
      macs[i].drive.root = macs[i].files.root();
      macs[i].drive.label = i == 0 ? "Mac A" : "Mac B";
      macs[i].drive.live = lease::LiveR2::fixed(s3::R2::with_prefix(leased->client(), leased->prefix));
      macs[i].drive.layout = std::make_shared<LayoutSlot>();
      macs[i].drive.layout->put(LayoutSlot::leased(*leased));
      auto opened = index::Index::open(macs[i].files.index_path());
      ASSERT_TRUE(opened.ok()) << opened.error().display();
      macs[i].index.emplace(std::move(opened).value());
    }
    lease::R2Store bucket_store(
        std::make_shared<const s3::R2>("127.0.0.1:" + std::to_string(moto->port()), bucket, "k", "s"));
    if (c.earlier == Earlier::ByA) {
      auto taken = snapshot::take(macs[0].files.index_path(), macs[0].files.cipher(), bucket_store, drive_prefix,
                                  1'700'000'000, testing::roomy_take());
      ASSERT_TRUE(taken.ok()) << taken.error().text();
      ASSERT_EQ(taken->generation, 1u);
    }

    testing::StderrCapture err;
    // Looks of one Mac's worker at 15 s steps of its own clock: the first finds the index clean or
    // starts its change clock, and a dirty index is taken once it has been quiet for 30 s.
    auto looks = [&](Mac& mac, bool change) {
      int64_t now = 0;
      SnapshotSchedule s(mac.drive.label, snapshot_ops(mac.drive, *mac.index, mac.files.cipher(), testing::roomy_take()),
                         [&] { return now; });
      now += s.interval().count() * kSecond;
      s.look();
      if (change) {
        ASSERT_TRUE(mac.files.conn().exec("UPDATE map_version SET v = v + 1").ok());
      }
      for (int i = 0; i < 3; ++i) {
        now += s.interval().count() * kSecond;
        s.look();
      }
    };
    if (c.a_first) looks(macs[0], false);
    Mac& tested = macs[c.a_under_test ? 0 : 1];
    looks(tested, c.earlier == Earlier::ByA && c.a_under_test);

    const std::string uploaded =
        "pelkos-daemon: " + tested.drive.label + ": index snapshot generation " + std::to_string(c.generation) +
        " uploaded: ";
    EXPECT_EQ(err.count(uploaded), 1u) << err.text();
    if (c.a_first) {
      EXPECT_EQ(err.count("pelkos-daemon: Mac A: index snapshot generation 1 uploaded: "), 1u);
    }
    EXPECT_EQ(err.count("does not descend from"), 0u) << err.text();
    EXPECT_EQ(err.count("index snapshot failed"), 0u) << err.text();
    EXPECT_EQ(err.count("AT RISK"), 0u) << err.text();
    EXPECT_EQ(err.count("snapshot history was deleted"), 0u) << err.text();
    if (c.note) {
      EXPECT_EQ(err.count("pelkos-daemon: " + tested.drive.label + ": index snapshot WARNING: " + *c.note), 1u)
          << err.text();
    }

    // Each Mac's HEAD lies in its own workspace and names its own lineage; what lay under the drive
    // prefix is left as it was, for a restore to find.
    const std::string workspace = drive_prefix + "w/" + (c.a_under_test ? kDeviceA : kDeviceB) + "/";
    auto head = snapshot::read_head(bucket_store, workspace, tested.files.cipher());
    ASSERT_TRUE(head.ok()) << head.error().text();
    const auto* present = std::get_if<snapshot::Present>(&*head);
    ASSERT_TRUE(present) << "no HEAD under " << workspace;
    EXPECT_EQ(present->generations.back().generation, c.generation);
    auto shared = snapshot::read_head(bucket_store, drive_prefix, tested.files.cipher());
    ASSERT_TRUE(shared.ok()) << shared.error().text();
    if (c.earlier == Earlier::None) {
      EXPECT_TRUE(std::holds_alternative<snapshot::Absent>(*shared));
    } else {
      const auto* kept = std::get_if<snapshot::Present>(&*shared);
      ASSERT_TRUE(kept);
      EXPECT_EQ(kept->generations.size(), 1u);
    }
  }
}

}  // namespace
}  // namespace pelk::service
