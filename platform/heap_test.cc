#include "platform/heap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "testing/eventually.h"

namespace pelk::platform {
namespace {

// Calls that keep coming hold the giving back off; once they stop for the quiet period it
// happens once, and a later burst gives back once more.
TEST(GiveBackWhenQuiet, OnceABurstAndNeverInTheMiddleOfOne) {
  using namespace std::chrono_literals;
  // Three seconds of quiet against calls 50 ms apart: only a machine that stalls this thread for
  // most of three seconds between two calls could see a give-back inside the burst.
  constexpr int64_t kQuiet = 3'000'000'000;
  const uint64_t before = freed_memory_given_back();
  for (int i = 0; i < 10; ++i) {
    give_back_freed_memory_when_quiet(kQuiet);
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(freed_memory_given_back(), before) << "half a second of calls 50 ms apart, each well inside the quiet period";
  ASSERT_TRUE(testing::eventually([&] { return freed_memory_given_back() == before + 1; }));
  // Nothing more comes without a call: waited out for half a quiet period more.
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(freed_memory_given_back(), before + 1);
  give_back_freed_memory_when_quiet(kQuiet);
  give_back_freed_memory_when_quiet(kQuiet);
  ASSERT_TRUE(testing::eventually([&] { return freed_memory_given_back() == before + 2; }));
}

}  // namespace
}  // namespace pelk::platform
