// A durable write stopped at any of its steps, by a kill or an exit at a place chosen from a seeded
// generator, leaves the old or the new bytes under the name, and what it leaves behind never stops
// the next write.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "daemon/core/durability/durable/durable.h"
#include "platform/files.h"
#include "testing/crash.h"
#include "testing/temp_dir.h"

namespace pelk::durable {
namespace {

using testing::TempDir;

const std::string kOld(150 * 1024, 'o');
const std::string kNew(600 * 1024, 'N');  // written in ten pieces: places to stop between them

TEST(DurableWriteCrash, FiftyRandomStopsLeaveOldOrNewAndTheNextWriteSucceeds) {
  TempDir probe;
  probe.write("key", kOld);
  auto points = testing::count_fault_points([&] { (void)write(probe.join("key"), kNew); });
  ASSERT_EQ(points["replace_file.created"], 1u);
  ASSERT_GE(points["replace_file.wrote"], 9u);
  ASSERT_EQ(points["replace_file.renamed"], 1u);
  std::vector<std::pair<std::string, uint64_t>> places;
  for (const auto& [name, n] : points)
    for (uint64_t hit = 1; hit <= n; ++hit) places.emplace_back(name, hit);

  std::mt19937_64 rng(20261215);
  for (int run = 0; run < 50; ++run) {
    auto [point, hit] = places[rng() % places.size()];
    auto action = rng() % 2 ? fault::Action::kill : fault::Action::exit;
    std::string what = point + " #" + std::to_string(hit) + " (run " + std::to_string(run) + ")";
    TempDir dir;
    std::string key = dir.write("key", kOld);
    auto end = testing::run_child([&] { (void)write(key, kNew); }, testing::FaultArm{point, hit, action});
    ASSERT_TRUE(end.crashed_at_fault()) << what << ": " << end.describe();

    auto left = platform::read_file(key);
    ASSERT_TRUE(left) << what;
    EXPECT_EQ(*left == kNew ? "new" : *left == kOld ? "old" : "a mix", point == "replace_file.renamed" ? "new" : "old")
        << what;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      std::string name = e.path().filename();
      EXPECT_TRUE(name == "key" || platform::is_replace_temporary(name, "key")) << what << ": stray " << name;
    }
    ASSERT_TRUE(write(key, "next")) << what;
    EXPECT_EQ(*platform::read_file(key), "next") << what;
  }
}

}  // namespace
}  // namespace pelk::durable
