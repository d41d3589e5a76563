// A save answered as saved stays whole whatever becomes of the next save of the same file: that
// save is killed at each point of its writes (its block files written, forced, moved into place,
// their names settled, the index's log flushed), and after each kill the drive opens again with
// the answered version whole, or with the next one whole when the kill came after its install.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "daemon/service/testing/save_drive.h"
#include "daemon/service/write/save/commit_op.h"
#include "platform/fault_point.h"
#include "platform/files.h"
#include "testing/crash.h"

namespace pelk::service {
namespace {

using testing::SaveDrive;

// The answered save: 3 MiB, so its blocks go to several writer threads and shard folders.
constexpr uint64_t kAnswered = 3 << 20;

// A drive whose file /doc.bin holds the answered save; the next save's copy is written beside it.
struct Answered {
  SaveDrive d;
  int64_t item = 0;
  uint64_t version = 0;
  std::string first = d.staged("first.bin");
  std::string next = d.staged("next.bin");

  Answered() {
    item = d.make_file("/doc.bin");
    testing::write_pattern(first, kAnswered, 5);
    auto saved = d.call(commit_to_reporting, SaveDrive::commit_body({item, d.version_of(item), first}));
    EXPECT_TRUE(saved.ok()) << (saved.ok() ? "" : wire::text_of(saved.error()));
    version = d.version_of(item);
    // The next save keeps the first half and changes the rest, so it shares blocks with it.
    testing::write_pattern(d.staged("tail.bin"), kAnswered / 2, 6);
    auto head = platform::read_file(first);
    auto tail = platform::read_file(d.staged("tail.bin"));
    EXPECT_TRUE(head.ok() && tail.ok());
    if (head.ok() && tail.ok()) {
      EXPECT_TRUE(platform::replace_file(next, head->substr(0, kAnswered / 2) + *tail).ok());
    }
    d.drive.reset();  // the next save runs in a child that opens the drive itself
  }

  // Opens the drive and commits the next copy; when `arm` is given, the child is armed to be
  // killed at that point once the drive is open.
  void commit_next(const std::optional<testing::FaultArm>& arm) {
    d.open();
    if (!d.drive) ::_exit(2);
    if (arm) {
      fault::arm(arm->point, arm->hit, fault::Action::kill);
    } else {
      fault::start_counting();
    }
    auto saved = d.call(commit_to_reporting, SaveDrive::commit_body({item, version, next}));
    if (!saved.ok()) ::_exit(3);
  }
};

TEST(CommitCrash, AnAnsweredSaveIsWholeAfterTheNextSaveIsKilledAtEachPointOfItsWrites) {
#if !defined(PELK_FAULT_POINTS)
  GTEST_SKIP() << "kills the next save at its fault points";
#endif
  std::map<std::string, uint64_t> points;
  {
    Answered a;
    points = testing::count_fault_points([&] { a.commit_next(std::nullopt); });
  }
  std::string passed;
  for (const auto& [point, n] : points) passed += " " + point + " x" + std::to_string(n);
  // The flushes of the blocks folder and of the index's log are shared with other saves of the
  // moment; a save alone still passes each, so a kill lands after each shared flush too.
  for (const char* needed : {"write_blocks.forced", "write_blocks.placed", "write_blocks.renamed",
                             "store.blocks_flushed", "index.wal_flushed"}) {
    EXPECT_GT(points[needed], 0u) << needed << " is not on the path of a save; it passed" << passed;
  }
  // Each point at its first and its last pass (and the middle one of a point passed often).
  std::vector<testing::FaultArm> kills;
  for (const auto& [point, n] : points) {
    for (uint64_t hit : {uint64_t{1}, (n + 1) / 2, n}) {
      if (hit >= 1 && (kills.empty() || kills.back().point != point || kills.back().hit < hit)) {
        kills.push_back(testing::FaultArm{point, hit});
      }
    }
  }
  ASSERT_FALSE(kills.empty());
  std::printf("killed at:%s\n", passed.c_str());
  for (const testing::FaultArm& kill : kills) {
    SCOPED_TRACE(kill.point + " at pass " + std::to_string(kill.hit));
    Answered a;
    ASSERT_GT(a.version, 0u);
    const testing::ChildEnd end = testing::run_child([&] { a.commit_next(kill); });
    ASSERT_TRUE(end.crashed_at_fault() || end.completed()) << end.describe();

    a.d.open();
    ASSERT_TRUE(a.d.drive);
    const uint64_t now = a.d.version_of(a.item);
    if (now == a.version) {
      EXPECT_EQ(a.d.differs(a.item, a.first), "") << "the answered save is not whole";
    } else {
      EXPECT_GT(now, a.version);
      EXPECT_EQ(a.d.differs(a.item, a.next), "") << "the next save was installed but is not whole";
    }
    // And the drive takes the next save after the kill.
    auto again = a.d.call(commit_to_reporting, SaveDrive::commit_body({a.item, now, a.next}));
    ASSERT_TRUE(again.ok()) << wire::text_of(again.error());
    EXPECT_EQ(a.d.differs(a.item, a.next), "");
  }
}

}  // namespace
}  // namespace pelk::service
