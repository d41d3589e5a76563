// The one-permit notification: a wake-up is never lost, never counted twice, and a cancelled wait
// leaves the permit for the next one.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>

#include "smb/server/runtime/notify.h"
#include "smb/server/runtime/shutdown_notifier.h"
#include "testing/eventually.h"

namespace pelk::smb {
namespace {

using namespace asio::experimental::awaitable_operators;

// Runs the handlers that are ready, without blocking. restart() must come first: an io_context
// that ran out of work counts as stopped, and poll() on it would return at once without running
// anything.
void settle(asio::io_context& io) {
  io.restart();
  io.poll();
}

struct Waits {
  int done = 0;
  bool aborted = false;
};

// A cancelled wait ends by throwing std::system_error from the co_await. Catching it here lets a
// test tell an aborted wait from one that is still pending, where done is 0 and aborted is false.
asio::awaitable<void> wait_once(Notify& n, Waits& w) {
  try {
    co_await n.wait();
    ++w.done;
  } catch (const std::system_error&) {
    w.aborted = true;
  }
}

TEST(Notify, ANotifyWithNobodyWaitingIsKeptAsOnePermit) {
  asio::io_context io;
  Notify n;
  n.notify();
  n.notify();  // a second permit is not stored
  EXPECT_TRUE(n.has_permit());
  Waits first, second;
  // Spawn order decides who gets the permit: the io_context is polled by one thread and starts
  // `first` before `second`.
  asio::co_spawn(io, wait_once(n, first), asio::detached);
  asio::co_spawn(io, wait_once(n, second), asio::detached);
  settle(io);
  EXPECT_EQ(first.done, 1) << "the stored permit completes the next wait at once";
  EXPECT_EQ(second.done, 0) << "two notifies before any wait count as one";
  EXPECT_FALSE(n.has_permit());
  n.notify();
  settle(io);
  EXPECT_EQ(second.done, 1);
  EXPECT_FALSE(n.has_permit()) << "a notify that woke a waiter stores nothing";
}

TEST(Notify, WakesTheOldestWaiterOnly) {
  asio::io_context io;
  Notify n;
  Waits a, b;
  asio::co_spawn(io, wait_once(n, a), asio::detached);
  // Settling between the two spawns puts a's waiter in the queue before b exists, so "oldest" is
  // well defined.
  settle(io);
  asio::co_spawn(io, wait_once(n, b), asio::detached);
  settle(io);
  n.notify();
  settle(io);
  EXPECT_EQ(a.done, 1);
  EXPECT_EQ(b.done, 0);
  n.notify();
  settle(io);
  EXPECT_EQ(b.done, 1);
}

TEST(Notify, ACancelledWaitTakesNoPermit) {
  asio::io_context io;
  Notify n;
  Waits cancelled;
  asio::cancellation_signal abort;
  // The slot bound to the completion token is the coroutine's own, so emitting on `abort` reaches
  // the n.wait() it is suspended in. A spawned coroutine lets only terminal cancellation through
  // by default, hence the type emitted below.
  asio::co_spawn(io, wait_once(n, cancelled), asio::bind_cancellation_slot(abort.slot(), asio::detached));
  // The wait must already be queued when the signal is emitted; otherwise the test would not
  // exercise the withdrawal of a queued waiter.
  settle(io);
  abort.emit(asio::cancellation_type::terminal);
  settle(io);
  EXPECT_TRUE(cancelled.aborted);
  n.notify();
  EXPECT_TRUE(n.has_permit()) << "the cancelled waiter is gone; the notify is kept for the next wait";
  Waits next;
  asio::co_spawn(io, wait_once(n, next), asio::detached);
  settle(io);
  EXPECT_EQ(next.done, 1);
  EXPECT_EQ(cancelled.done, 0);
}

// A retry wait's shape: the notification raced against another wait; the loser leaves nothing.
TEST(Notify, RacedAgainstAnotherWaitTheLoserKeepsNoWaiterBehind) {
  asio::io_context io;
  Notify wake;
  ShutdownNotifier timer;
  std::optional<size_t> won;
  // `||` yields a variant whose index is the position of the operand that ended first: 0 for
  // wake.wait(), 1 for timer.wait().
  asio::co_spawn(io, [&]() -> asio::awaitable<void> { won = (co_await (wake.wait() || timer.wait())).index(); },
                 asio::detached);
  settle(io);
  timer.notify();
  settle(io);
  // `won` stays empty while the race is undecided, so this comparison also fails if neither wait
  // ended.
  ASSERT_EQ(won, 1u);
  wake.notify();
  EXPECT_TRUE(wake.has_permit()) << "the cancelled wait must not swallow the next notify";
}

// Two threads hand a turn back and forth through two notifications; a lost wake-up hangs the
// exchange, a doubled one lets a side run ahead and breaks the alternation.
TEST(Notify, ATurnHandedBackAndForthAcrossThreadsIsNeverLostNorDoubled) {
  constexpr int kRounds = 2000;
  asio::thread_pool pool(2);
  Notify ping, pong;
  std::atomic<int> pinged{0}, ponged{0};
  std::atomic<bool> alternation_broken{false};
  asio::co_spawn(pool, [&]() -> asio::awaitable<void> {
    for (int i = 0; i < kRounds; ++i) {
      co_await ping.wait();
      // When round i wakes, pinged is i + 1 and ponged is still i; round 0 sees 1 and 0. A doubled
      // wake-up would see 1 and 1, and 1 != 1 + 1 trips the flag.
      if (pinged.load() != ponged.load() + 1) alternation_broken = true;
      ponged.fetch_add(1);
      pong.notify();
    }
  }, asio::detached);
  asio::co_spawn(pool, [&]() -> asio::awaitable<void> {
    for (int i = 0; i < kRounds; ++i) {
      // Counted before the notify, because the other thread may wake and compare the counters at
      // once.
      pinged.fetch_add(1);
      ping.notify();
      co_await pong.wait();
    }
  }, asio::detached);
  const bool finished = pelk::testing::eventually([&] { return ponged.load() == kRounds; });
  EXPECT_TRUE(finished) << "stuck after " << ponged.load() << " rounds";
  EXPECT_FALSE(alternation_broken.load());
  // join() waits for unfinished coroutines, so a stuck exchange would hang the test here unless
  // the pool is stopped first. After a good run, join() lets both sides end before the
  // notifications they use are destroyed.
  if (!finished) pool.stop();
  pool.join();
}

}  // namespace
}  // namespace pelk::smb
