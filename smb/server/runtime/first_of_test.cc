// first_of on a multi-threaded runtime: both waits of every race end at the same instant, so their
// completions run on different threads at once; under the thread sanitizer a race joined on the
// runtime itself (plain `||`) is reported here, the strand's never is.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <variant>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/thread_pool.hpp>

#include "smb/server/runtime/first_of.h"
#include "smb/server/runtime/timer_clock.h"
#include "smb/server/testing/manual_timer_clock.h"
#include "testing/eventually.h"

namespace pelk::smb {
namespace {

using namespace std::chrono_literals;

asio::awaitable<int> ring_then(TimerClock& clock, int64_t at, int value) {
  co_await wait_until(clock, at);
  co_return value;
}

TEST(FirstOf, WaitsEndingTogetherOnAMultiThreadedRuntimeGiveOneWinnerEach) {
  constexpr int kRaces = 2000;
  auto clock = testing::ManualTimerClock::make();
  asio::thread_pool runtime(4);
  std::atomic<int> left{kRaces};
  std::atomic<int> firsts{0};
  std::atomic<int> seconds{0};
  std::promise<void> all;
  const int64_t at = clock->now() + std::chrono::nanoseconds(1s).count();
  for (int i = 0; i < kRaces; ++i) {
    asio::co_spawn(
        runtime,
        [&]() -> asio::awaitable<void> {
          auto won = co_await first_of(ring_then(*clock, at, 1), wait_until(*clock, at));
          if (won.index() == 0) {
            EXPECT_EQ(std::get<0>(won), 1);
            ++firsts;
          } else {
            ++seconds;
          }
          if (--left == 0) all.set_value();
        },
        asio::detached);
  }
  // Every race's two alarms are set before the clock reaches them, so all of them ring at once.
  ASSERT_TRUE(pelk::testing::eventually([&] { return clock->alarms().size() == 2 * kRaces; }));
  clock->advance_to(1s);
  all.get_future().get();
  runtime.join();
  EXPECT_EQ(firsts.load() + seconds.load(), kRaces);
}

}  // namespace
}  // namespace pelk::smb
