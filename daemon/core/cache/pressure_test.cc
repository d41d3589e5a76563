// Reservations for saves on a real small disk, and the pressure state they move.
#include <gtest/gtest.h>

#include "daemon/core/cache/test_cache.h"
#include "testing/log_capture.h"
#include "testing/loop_disk.h"

namespace pelk::cache {
namespace {

constexpr uint64_t kMiB = 1048576;

class PressureTest : public ::testing::Test {
 protected:
  PressureTest() {
    d.root = disk.path();
    d.open();
    // A save leaves 8 MiB free on this disk.
    d.cache->stores.mac.floor = 8 * kMiB;
  }
  // The cache's files are closed before the disk is unmounted.
  ~PressureTest() override { d.cache.reset(); }
  test::Drive d;
  pelk::testing::MountedDisk disk =
      pelk::testing::MountedDisk::make(pelk::testing::MountedDisk::Kind::tmpfs, d.dir.path(), "small", 64 * kMiB);
};

// The first refused save enters state 2 and says so once; later refusals only remember what they
// needed; a reservation that covers the last refused need clears it.
TEST_F(PressureTest, ARefusedSaveEntersStateTwoOnceAndALargeEnoughReservationClearsIt) {
  Cache& c = *d.cache;
  std::string filler = d.dir.write("small/filler", std::string(40 * kMiB, 'f'));
  pelk::testing::StderrCapture cap;

  auto refused = c.reserve(20 * kMiB);
  ASSERT_FALSE(refused.ok());
  ASSERT_NE(refused.error().as<CacheError::DiskFull>(), nullptr);
  EXPECT_TRUE(refused.error().as<CacheError::DiskFull>()->mac);
  EXPECT_EQ(c.pressure, 2u);
  EXPECT_EQ(c.pressure_changes, 1u);
  SaveSpace s = c.save_space();
  EXPECT_EQ(s.state, 1u);
  EXPECT_GT(s.short_by, 0u);

  EXPECT_FALSE(c.reserve(30 * kMiB).ok());
  EXPECT_EQ(c.refused_need, 30 * kMiB);
  {
    auto small = c.reserve(kMiB);
    ASSERT_TRUE(small.ok()) << small.error().text();
  }
  EXPECT_EQ(c.pressure, 2u) << "1 MiB does not cover the 30 MiB refused";
  EXPECT_EQ(cap.count("pelkos-core: the disk under " + d.root + " is too full to keep a save ("), 1u);
  EXPECT_EQ(cap.count("a save leaves 8 MB free and this one needs 20 MB): it was refused before anything was "
                      "written, and the previous version is untouched. Free up space on this Mac's disk, then save "
                      "again"),
            1u);

  ASSERT_EQ(::unlink(filler.c_str()), 0);
  auto covered = c.reserve(30 * kMiB);
  ASSERT_TRUE(covered.ok()) << covered.error().text();
  EXPECT_EQ(c.pressure, 0u);
  EXPECT_EQ(c.pressure_changes, 2u);
  EXPECT_EQ(cap.count("pelkos-core: the disk under " + d.root + " has room again: saves land"), 1u);
  EXPECT_EQ(c.save_space().state, 0u);
}

TEST_F(PressureTest, SaveSpaceWithNothingAvailableIsShortByAtLeastAGigabyte) {
  Cache& c = *d.cache;
  auto free = c.volume_free();
  ASSERT_TRUE(free.has_value());
  c.stores.mac.floor = *free + 10 * kMiB;
  SaveSpace s = c.save_space();
  EXPECT_EQ(s.state, 0u);
  EXPECT_EQ(s.available, 0u);
  EXPECT_EQ(s.short_by, 1000000000u);

  auto room = c.room_snapshot().save_room();
  ASSERT_TRUE(room.has_value());
  EXPECT_EQ(room->first, 0u);
  EXPECT_EQ(room->second, 0u) << "no spill folder";

  c.stores.mac.floor = 8 * kMiB;
  room = c.room_snapshot().save_room();
  ASSERT_TRUE(room.has_value());
  EXPECT_GT(room->first, 40 * kMiB);
  s = c.save_space();
  EXPECT_EQ(s.state, 0u);
  EXPECT_EQ(s.short_by, 0u);
  EXPECT_GT(s.available, 40 * kMiB);
  EXPECT_LT(s.available, 56 * kMiB);
}

// Free space that cannot be read counts as no floor: headroom reads as unbounded, saves are not
// judged, and the failure is said once for the volume.
TEST_F(PressureTest, UnreadableFreeSpace) {
  Cache& c = *d.cache;
  c.stores.mac.space = std::make_shared<Space>([](const std::string&) { return std::optional<uint64_t>(); });
  pelk::testing::StderrCapture cap;
  auto room = c.room();
  ASSERT_TRUE(room.ok());
  EXPECT_EQ(room->headroom, UINT64_MAX);
  EXPECT_EQ(c.save_space().state, 2u);
  EXPECT_FALSE(c.room_snapshot().save_room().has_value());
  EXPECT_FALSE(c.volume_free().has_value());
  EXPECT_TRUE(c.reserve(100 * kMiB).ok()) << "admitted with no floor";
  EXPECT_EQ(cap.count("pelkos-core: could not read free space on the volume holding " + d.root), 1u);
}

}  // namespace
}  // namespace pelk::cache
