#include "daemon/core/cache/space.h"

#include <sys/statvfs.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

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

TEST(SpaceTest, HeadroomAndShortfallAgainstAFloorAndPromises) {
  uint64_t free = 0;
  auto space = std::make_shared<Space>(Space::Probe([&](const std::string&) { return std::optional<uint64_t>(free); }));
  std::optional<Reservation> promised;
  struct Case {
    uint64_t free, reserved, floor, needed, headroom, shortfall;
  };
  const Case cases[] = {
      {100, 0, 30, 50, 70, 0},
      {100, 20, 30, 60, 50, 10},
      {100, 80, 30, 1, 0, 11},          // promises past what the floor leaves: no headroom
      {20, 0, 30, 0, 0, 10},            // below the floor already
      {UINT64_MAX, 0, 0, UINT64_MAX, UINT64_MAX, 0},
      {10, 5, UINT64_MAX, 1, 0, UINT64_MAX - 10},  // sums saturate
  };
  for (const Case& c : cases) {
    free = UINT64_MAX;
    promised.reset();
    if (c.reserved > 0) promised = std::move(Space::reserve(space, "/v", c.reserved, 0)).value();
    free = c.free;
    auto [h_answered, headroom] = Space::headroom(space, "/v", c.floor);
    auto [s_answered, shortfall] = Space::shortfall(space, "/v", c.needed, c.floor);
    EXPECT_TRUE(h_answered && s_answered);
    EXPECT_EQ(headroom, c.headroom) << c.free << " " << c.reserved << " " << c.floor;
    EXPECT_EQ(shortfall, c.shortfall) << c.free << " " << c.reserved << " " << c.floor << " " << c.needed;
    auto opp = Space::opportunistic_headroom(space, "/v", c.floor);
    ASSERT_TRUE(opp.has_value());
    EXPECT_EQ(opp->headroom, c.headroom);
    EXPECT_EQ(opp->reserved, c.reserved);
  }
}

// The probe and the promise are one step under the ledger's lock: of two writers racing for the
// last room, exactly one gets it. The probe is slowed so that a reader of a stale figure would win
// twice.
TEST(SpaceTest, TwoWritersRacingForTheLastRoomOneWins) {
  pelk::testing::TempDir dir("space");
  auto disk = MountedDisk::make(MountedDisk::Kind::tmpfs, dir.path(), "race", 4 << 20);
  auto space = std::make_shared<Space>(Space::Probe([](const std::string& path) -> std::optional<uint64_t> {
    struct statvfs sv {};
    if (::statvfs(path.c_str(), &sv) != 0) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return static_cast<uint64_t>(sv.f_bavail) * sv.f_frsize;
  }));
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> ready{0};
    std::atomic<int> done{0};
    std::atomic<int> won{0};
    auto racer = [&] {
      ++ready;
      while (ready.load() < 2) std::this_thread::yield();
      // 4 MiB free above a 1 MiB floor leaves 3 MiB: room for one 2 MiB write, not two.
      auto r = Space::reserve(space, disk.path(), 2 << 20, 1 << 20);
      if (r.ok()) ++won;
      // Both keep what they got until both have asked.
      ++done;
      while (done.load() < 2) std::this_thread::yield();
    };
    std::thread a(racer), b(racer);
    a.join();
    b.join();
    EXPECT_EQ(won.load(), 1) << "round " << round;
    EXPECT_EQ(space->reserved(), 0u);
  }
}

}  // namespace
}  // namespace pelk::cache
