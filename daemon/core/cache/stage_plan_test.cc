/*
 * Checks planning against a test drive whose rows and block files are set up separately, so that
 * each mix of resident or not and present or not can be made. The shortfall test swaps in a space
 * ledger with a chosen free figure.
 */
#include "daemon/core/cache/stage_plan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "daemon/core/cache/stage_test_drive.h"

namespace pelk::cache {
namespace {

using test::chunk_of;
using test::TestDrive;

TEST(PlanWith, CountsWhatMustBeWrittenAndWhatGrowsTheCacheOncePerBlock) {
  TestDrive d;
  d.file_row(1);
  SaveChunk fresh = chunk_of("never seen", 0);
  SaveChunk here = chunk_of("resident with its file", 10);
  SaveChunk lost = chunk_of("resident, file missing", 32);
  SaveChunk orphan = chunk_of("file present, not resident", 54);
  d.object_row(here, true);
  d.put_block(here);
  d.object_row(lost, true);
  d.object_row(orphan, false);
  d.put_block(orphan);
  SaveChunk repeat = fresh;
  // Same hash at another offset: planning goes by the hash alone, so this is still a repeat.
  repeat.block.offset = 80;

  std::vector<SaveChunk> chunks = {fresh, here, lost, repeat, orphan};
  DedupSet dedup;
  auto plan = plan_with(*d.index, d.stores, chunks, dedup);
  ASSERT_TRUE(plan.ok()) << plan.error().text();
  // Position 1 has both row and file, and position 3 repeats position 0. The lost block is planned
  // for its file, the orphan for its row.
  EXPECT_EQ(plan->positions, (std::vector<size_t>{0, 2, 4}));
  EXPECT_EQ(plan->new_bytes, fresh.block.len + orphan.block.len) << "the repeated chunk counts once";
  EXPECT_EQ(plan->write_bytes, fresh.block.len + lost.block.len) << "a file this Mac has needs no room";

  // The dedup set carries over: a later batch of the same file passes over what this one planned.
  std::vector<SaveChunk> later = {repeat, chunk_of("new in the next batch", 90)};
  auto next = plan_with(*d.index, d.stores, later, dedup);
  ASSERT_TRUE(next.ok()) << next.error().text();
  // Nothing was written or claimed since the first plan, so only the shared set keeps the repeated
  // chunk out.
  EXPECT_EQ(next->positions, (std::vector<size_t>{1}));

  // A planner starts afresh on every call.
  StagePlanner planner(d.stores);
  auto again = planner.plan(*d.index, later);
  ASSERT_TRUE(again.ok());
  // With an empty set the repeated chunk is planned again, as its block is still neither resident
  // nor on disk.
  EXPECT_EQ(again->positions, (std::vector<size_t>{0, 1}));
}

TEST(PlanWith, AnIndexErrorIsAnswered) {
  TestDrive d;
  // Without the table the residency lookup fails, and the plan must answer that error instead of
  // treating the block as new.
  d.sql("DROP TABLE objects");
  std::vector<SaveChunk> chunks = {chunk_of("any")};
  DedupSet dedup;
  auto plan = plan_with(*d.index, d.stores, chunks, dedup);
  ASSERT_FALSE(plan.ok());
  EXPECT_NE(plan.error().as<CacheError::Index>(), nullptr) << plan.error().text();
}

TEST(StagePlanner, ShortByAnswersOnlyARealShortfallOnThisMacsStore) {
  TestDrive d;
  const uint64_t floor = std::min(d.stores.mac.floor, d.stores.mac.save_floor);
  struct Row {
    const char* what;
    std::optional<uint64_t> free;
    std::optional<uint64_t> short_by;
  };
  const std::vector<Row> rows = {
      {"room to spare", floor + 5000, std::nullopt},
      {"exactly enough", floor + 1000, std::nullopt},
      {"short", floor + 400, 600},
      {"free space unreadable", std::nullopt, std::nullopt},
  };
  for (const Row& r : rows) {
    // Each row works on its own copy of the stores, so the replaced ledger does not carry over to
    // the next row.
    stores::Stores s = d.stores;
    s.mac.space = std::make_shared<Space>([&](const std::string&) { return r.free; }, true);
    // Asking for 1000 bytes with 400 free above the floor is 600 short; 1000 free lands exactly on
    // the floor and is no shortfall.
    EXPECT_EQ(StagePlanner(s).short_by(1000), r.short_by) << r.what;
  }
}

}  // namespace
}  // namespace pelk::cache
