#include "platform/buffer_shelf.h"

#include <gtest/gtest.h>

#include <atomic>

namespace pelk::platform {
namespace {

constexpr size_t kMiB = size_t{1} << 20;

struct Shelf {
  std::atomic<int64_t> now{1'000'000'000};
  BufferShelf shelf{[this] { return now.load(); }};
};

TEST(BufferShelf, ALargeBufferGivenBackServesTheNextLargeTake) {
  Shelf s;
  std::vector<uint8_t> first = s.shelf.take(64 * kMiB);
  first[0] = 7;
  const uint8_t* memory = first.data();
  ASSERT_TRUE(s.shelf.give(std::move(first)));
  // A smaller large take is served from the same memory, sized as asked.
  std::vector<uint8_t> again = s.shelf.take(8 * kMiB);
  EXPECT_EQ(again.data(), memory);
  EXPECT_EQ(again.size(), 8 * kMiB);
  EXPECT_EQ(s.shelf.kept_bytes(), 0u) << "a buffer is handed out once";
  // Given back at its smaller size, it still grows back to a large take without new memory.
  ASSERT_TRUE(s.shelf.give(std::move(again)));
  std::vector<uint8_t> grown = s.shelf.take(64 * kMiB);
  EXPECT_EQ(grown.data(), memory);
  EXPECT_EQ(grown.size(), 64 * kMiB);
}

TEST(BufferShelf, SmallBuffersAreNeverKeptOrHandedOut) {
  Shelf s;
  ASSERT_TRUE(s.shelf.give(std::vector<uint8_t>(16 * kMiB)));
  EXPECT_FALSE(s.shelf.give(std::vector<uint8_t>(kShelvedFrom - 1)));
  // A small take is new and zeroed, and leaves the kept buffer alone.
  std::vector<uint8_t> small = s.shelf.take(kMiB);
  EXPECT_EQ(small, std::vector<uint8_t>(kMiB));
  EXPECT_EQ(s.shelf.kept_bytes(), 16 * kMiB);
  // A take larger than anything kept is new too.
  EXPECT_EQ(s.shelf.take(32 * kMiB).size(), 32 * kMiB);
  EXPECT_EQ(s.shelf.kept_bytes(), 16 * kMiB);
}

TEST(BufferShelf, TheShelfHoldsAtMostItsCountAndBytesDroppingTheOldest) {
  struct Case {
    const char* name;
    std::vector<size_t> given_mib;
    size_t kept_mib;
  };
  const Case cases[] = {
      {"five of 8 MiB keep the last four", {8, 8, 8, 8, 8}, 32},
      {"three of 64 MiB keep the last two", {64, 64, 64}, 128},
      {"a 100 MiB after two of 64 drops the older two", {64, 64, 100}, 100},
      {"one over the shelf's bytes is not kept", {161}, 0},
  };
  for (const Case& c : cases) {
    Shelf s;
    for (size_t mib : c.given_mib) (void)s.shelf.give(std::vector<uint8_t>(mib * kMiB));
    EXPECT_EQ(s.shelf.kept_bytes(), c.kept_mib * kMiB) << c.name;
  }
}

TEST(BufferShelf, ASweepFreesOnlyWhatWentUnusedForTenSeconds) {
  Shelf s;
  ASSERT_TRUE(s.shelf.give(std::vector<uint8_t>(8 * kMiB)));
  s.now += kShelfIdleNanos - 1;
  ASSERT_TRUE(s.shelf.give(std::vector<uint8_t>(16 * kMiB)));
  EXPECT_TRUE(s.shelf.sweep());
  EXPECT_EQ(s.shelf.kept_bytes(), 24 * kMiB) << "nothing has been idle for ten seconds yet";
  s.now += 1;
  EXPECT_TRUE(s.shelf.sweep());
  EXPECT_EQ(s.shelf.kept_bytes(), 16 * kMiB);
  s.now += kShelfIdleNanos;
  EXPECT_FALSE(s.shelf.sweep());
  EXPECT_EQ(s.shelf.kept_bytes(), 0u);
}

}  // namespace
}  // namespace pelk::platform
