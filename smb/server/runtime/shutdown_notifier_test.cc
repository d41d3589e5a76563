// The stop signal: raised once it stays raised, and raced against another wait it is never lost.
#include <gtest/gtest.h>

#include <optional>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/io_context.hpp>

#include "smb/server/runtime/shutdown_notifier.h"

namespace pelk::smb {
namespace {

using namespace asio::experimental::awaitable_operators;

void settle(asio::io_context& io) {
  io.restart();
  io.poll();
}

TEST(ShutdownNotifier, WakesWaitersBeforeAndAfterTheNotification) {
  asio::io_context io;
  ShutdownNotifier stop;
  int woken = 0;
  auto waiter = [&]() -> asio::awaitable<void> {
    co_await stop.wait();
    ++woken;
  };
  asio::co_spawn(io, waiter(), asio::detached);
  settle(io);
  EXPECT_EQ(woken, 0);
  stop.notify();
  settle(io);
  EXPECT_EQ(woken, 1);
  asio::co_spawn(io, waiter(), asio::detached);
  settle(io);
  EXPECT_EQ(woken, 2) << "a wait after the notification completes at once";
}

// The accept loop's shape: the stop signal raced against another wait (an accept), either winning.
TEST(ShutdownNotifier, RacedAgainstAnotherWaitEitherMayWinAndTheLoserLeavesNothingBehind) {
  for (size_t winner : {0u, 1u}) {
    asio::io_context io;
    ShutdownNotifier stop, accept;
    std::optional<size_t> won;
    asio::co_spawn(io, [&]() -> asio::awaitable<void> { won = (co_await (stop.wait() || accept.wait())).index(); },
                   asio::detached);
    settle(io);
    (winner == 0 ? stop : accept).notify();
    settle(io);
    ASSERT_TRUE(won) << winner;
    EXPECT_EQ(*won, winner);
    // The cancelled loser is gone from its queue: raising it now completes nothing twice.
    (winner == 0 ? accept : stop).notify();
    settle(io);
    EXPECT_EQ(io.stopped(), true) << winner;
  }
}

}  // namespace
}  // namespace pelk::smb
