#include "daemon/core/cache/space.h"

#include <gtest/gtest.h>

#include "testing/log_capture.h"
#include "testing/loop_disk.h"
#include "testing/temp_dir.h"

namespace pelk::cache {
namespace {

using pelk::testing::MountedDisk;

TEST(SpaceTest, OneLedgerPerVolume) {
  pelk::testing::TempDir dir("space");
  auto disk = MountedDisk::make(MountedDisk::Kind::tmpfs, dir.path(), "small", 4 << 20);
  dir.write("a/x", "1");
  auto a = Space::of(dir.join("a"));
  auto b = Space::of(dir.path());
  auto c = Space::of(disk.path());
  ASSERT_TRUE(a.ok() && b.ok() && c.ok());
  EXPECT_EQ(a->get(), b->get());
  EXPECT_NE(a->get(), c->get());
  EXPECT_FALSE(Space::of(dir.join("absent")).ok());
}

TEST(SpaceTest, ReservationsCountAgainstTheFloorUntilDropped) {
  pelk::testing::TempDir dir("space");
  auto disk = MountedDisk::make(MountedDisk::Kind::tmpfs, dir.path(), "small", 4 << 20);
  auto space = Space::of(disk.path());
  ASSERT_TRUE(space.ok());
  const uint64_t floor = 1 << 20;
  {
    auto first = Space::reserve(*space, disk.path(), 2 << 20, floor);
    ASSERT_TRUE(first.ok()) << first.error().text();
    EXPECT_EQ((*space)->reserved(), 2u << 20);
    // 4 MiB free, 1 MiB floor, 2 MiB promised: another 2 MiB does not fit.
    auto second = Space::reserve(*space, disk.path(), 2 << 20, floor);
    ASSERT_FALSE(second.ok());
    const auto* full = second.error().as<CacheError::DiskFull>();
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->needed, 2u << 20);
    EXPECT_EQ(full->reserved, 2u << 20);
    EXPECT_EQ(full->floor, floor);
    EXPECT_TRUE(full->mac);
    EXPECT_GT(full->free, 3u << 20);
  }
  EXPECT_EQ((*space)->reserved(), 0u);
  EXPECT_TRUE(Space::reserve(*space, disk.path(), 2 << 20, floor).ok());
  // A floor above the free space refuses even one byte.
  EXPECT_FALSE(Space::reserve(*space, disk.path(), 1, 8 << 20).ok());
}

TEST(SpaceTest, UnreadableFreeSpaceIsSaidOnceAndAdmitted) {
  pelk::testing::TempDir dir("space");
  auto space = std::make_shared<Space>(Space::Probe([](const std::string&) { return std::optional<uint64_t>{}; }));
  pelk::testing::StderrCapture cap;
  auto a = Space::reserve(space, "/gone", 100, UINT64_MAX);
  auto b = Space::reserve(space, "/gone", 100, UINT64_MAX);
  EXPECT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(cap.count("pelkos-core: could not read free space on the volume holding /gone; saves, cached reads "
                      "and index snapshots are admitted with no disk floor"),
            1u);
  EXPECT_EQ(space->reserved(), 200u);
  // The placeholder of a fresh store set admits silently.
  auto quiet = Space::placeholder();
  EXPECT_TRUE(Space::reserve(quiet, "/gone", 1, UINT64_MAX).ok());
  EXPECT_EQ(cap.count("could not read free space"), 1u);
}

}  // namespace
}  // namespace pelk::cache
