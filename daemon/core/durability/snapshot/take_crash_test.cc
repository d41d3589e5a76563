// A take killed at each of its steps from the copy to the pruning never leaves a HEAD that names a
// missing body, and the next take recovers: it removes the plaintext copy, reconciles the pending
// generation and publishes.
#include <gtest/gtest.h>

#include <filesystem>

#include "daemon/core/durability/snapshot/bookkeeping.h"
#include "daemon/core/durability/snapshot/dir_store.h"
#include "daemon/core/durability/snapshot/head.h"
#include "daemon/core/durability/snapshot/names.h"
#include "daemon/core/durability/snapshot/take.h"
#include "testing/crash.h"
#include "testing/snapshot_drive.h"
#include "testing/temp_dir.h"

namespace pelk::snapshot {
namespace {

using testing::kSnapshotPrefix;
using testing::SnapshotDrive;

constexpr uint64_t kNow = 1'800'000'000;

// A drive with eight generations taken earlier today, so that the next take also prunes one.
struct EightTaken {
  SnapshotDrive drive;
  testing::TempDir store_root{"snapstore"};
  DirStore store{store_root.path()};

  EightTaken() {
    for (uint64_t n = 1; n <= 8; ++n) {
      auto r = take(drive.index_path(), drive.cipher(), store, kSnapshotPrefix, kNow - 600 + n,
                    testing::roomy_take());
      EXPECT_TRUE(r) << r.error().text();
    }
  }
  SnapshotResult<Taken> ninth(uint64_t at = kNow) {
    return take(drive.index_path(), drive.cipher(), store, kSnapshotPrefix, at, testing::roomy_take());
  }
  std::vector<Generation> head() {
    auto h = read_head(store, kSnapshotPrefix, drive.cipher());
    EXPECT_TRUE(h && std::holds_alternative<Present>(*h));
    if (!h || !std::holds_alternative<Present>(*h)) return {};
    return std::get<Present>(*h).generations;
  }
  // The generations HEAD names whose body the store does not hold.
  std::vector<uint64_t> missing_bodies() {
    std::vector<uint64_t> out;
    for (const auto& g : head())
      if (!store.get_range(body_key(kSnapshotPrefix, drive.cipher(), g.generation, g.id), 0, 1)) out.push_back(g.generation);
    return out;
  }
  bool work_folder_left() const { return std::filesystem::exists(sidecar(drive.index_path(), ".snapshot-work")); }
};

TEST(TakeCrash, KilledAtEachStepItLeavesHeadWholeAndTheNextTakeRecovers) {
  std::map<std::string, uint64_t> points;
  {
    EightTaken probe;
    points = testing::count_fault_points([&] { (void)probe.ninth(); });
  }
  std::vector<std::pair<std::string, uint64_t>> places;
  for (const auto& [name, n] : points)
    if (name.starts_with("snapshot_"))
      for (uint64_t hit = 1; hit <= n; ++hit) places.emplace_back(name, hit);
  ASSERT_EQ(points["snapshot_copy.vacuumed"], 1u);
  ASSERT_EQ(points["snapshot_take.head_put"], 1u);
  ASSERT_EQ(points["snapshot_take.pruned_one"], 1u);
  ASSERT_GE(places.size(), 10u);

  const std::set<std::string> after_head = {"snapshot_take.head_put", "snapshot_take.finished",
                                            "snapshot_take.last_seen", "snapshot_take.pruned_one"};
  for (const auto& [point, hit] : places) {
    SCOPED_TRACE(point + " #" + std::to_string(hit));
    EightTaken d;
    auto end = testing::run_child([&] { (void)d.ninth(); }, testing::FaultArm{point, hit, fault::Action::kill});
    ASSERT_TRUE(end.crashed_at_fault()) << end.describe();
    EXPECT_EQ(d.missing_bodies(), std::vector<uint64_t>{});
    if (point == "snapshot_copy.vacuumed") {
      EXPECT_TRUE(d.work_folder_left());
    }

    auto next = d.ninth(kNow + 60);
    ASSERT_TRUE(next) << next.error().text();
    EXPECT_EQ(next->generation, after_head.contains(point) ? 10u : 9u);
    EXPECT_FALSE(d.work_folder_left());
    EXPECT_EQ(d.missing_bodies(), std::vector<uint64_t>{});
    EXPECT_FALSE(d.drive.has_pending());
    auto list = d.head();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(d.drive.lineage(), (Lineage{list.back().generation, list.back().digest}));
    EXPECT_EQ(list.size(), 8u);
  }
}

}  // namespace
}  // namespace pelk::snapshot
