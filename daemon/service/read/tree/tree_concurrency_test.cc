// Tree operations from several connection threads at once on one real drive: creates on the main
// connection, listings on the read connection, journal polls on the walk connection, and the
// warm-heads channel installed while listings are reading it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "daemon/service/testing/served_drive.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/records.h"

namespace pelk::tree {
namespace {

using testing::BodyOf;

TEST(TreeConcurrency, ListingsPollsAndCreatesInterleaveAndEachListingSeesAWholeState) {
  testing::ServedDrive d;
  int64_t folder = d.folder(0, "Shared");
  constexpr int kFiles = 150;
  std::atomic<int> sent{0};
  std::atomic<bool> wrong_folder{false};
  std::atomic<bool> failed{false};

  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    for (int i = 0; i < kFiles; ++i) {
      if (!d.ask(11, BodyOf{}.u64(static_cast<uint64_t>(folder)).u8(0).text("f" + std::to_string(i))).ok()) failed = true;
      if (i == kFiles / 2) {
        d.drive().warm_heads.install([&](int64_t f) {
          if (f != folder) wrong_folder = true;
          ++sent;
          return true;
        });
      }
    }
  });
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&] {
      uint32_t seen = 0;
      for (int i = 0; i < 100; ++i) {
        auto r = d.ask(3, BodyOf{}.u64(static_cast<uint64_t>(folder)).u8(1));
        if (!r.ok()) {
          failed = true;
          return;
        }
        wire::Body in(*r);
        uint32_t count = in.u32().value();
        // Items only ever arrive, and every record the count announces is there, whole.
        for (uint32_t k = 0; k < count; ++k) {
          if (!wire::read_item(in).ok()) failed = true;
        }
        if (count < seen || in.left() != 0) failed = true;
        seen = count;
      }
    });
  }
  threads.emplace_back([&] {
    for (int i = 0; i < 100; ++i) {
      if (!d.ask(40, BodyOf{}.u64(0).u64(0)).ok()) failed = true;
    }
  });
  for (std::thread& t : threads) t.join();

  EXPECT_FALSE(failed);
  EXPECT_FALSE(wrong_folder);
  auto last = d.ask(3, BodyOf{}.u64(static_cast<uint64_t>(folder)).u8(1));
  ASSERT_TRUE(last.ok());
  wire::Body in(*last);
  EXPECT_EQ(in.u32().value(), static_cast<uint32_t>(kFiles));
  EXPECT_GE(sent.load(), 1);
}

}  // namespace
}  // namespace pelk::tree
