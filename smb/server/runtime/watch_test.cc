// The single-value broadcast cell: every receiver learns of a change from what it last saw, changes
// coalesce, and a sender that goes wakes everyone with the news that no change will come.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>

#include "smb/server/runtime/watch.h"
#include "testing/eventually.h"

namespace pelk::smb {
namespace {

// poll() leaves the context stopped once it runs out of work, and a stopped context runs nothing,
// hence the restart() first. poll() returns without blocking, so a wait that cannot finish yet
// stays parked and the test can look at it.
void settle(asio::io_context& io) {
  io.restart();
  io.poll();
}

// One changed() call's answer, and the value read right after it.
struct Seen {
  // Empty until changed() returns, so EXPECT_FALSE on this field checks that there is no answer
  // yet; an answer of false is checked with EXPECT_EQ.
  std::optional<bool> changed;
  int value = -1;
  bool aborted = false;
};

asio::awaitable<void> await_change(WatchReceiver<int>& r, Seen& s) {
  try {
    s.changed = co_await r.changed();
    s.value = r.get();
  } catch (const std::system_error&) {
    s.aborted = true;
  }
}

TEST(Watch, AReceiverWakesOnceForChangesItMissedAndReadsTheLatest) {
  asio::io_context io;
  WatchSender<int> tx(0);
  auto rx = tx.subscribe();
  Seen first;
  asio::co_spawn(io, await_change(rx, first), asio::detached);
  settle(io);
  EXPECT_FALSE(first.changed) << "the value it subscribed at counts as seen";
  tx.send(1);
  settle(io);
  EXPECT_EQ(first.changed, true);
  EXPECT_EQ(first.value, 1);

  // Nobody waits during these two changes. The version goes from 1 to 3 while rx last saw 1, so
  // the next changed() returns without parking and marks 3 as seen, which leaves nothing for the
  // wait after it.
  tx.send(2);
  tx.modify([](int& v) { v += 1; });
  Seen missed;
  asio::co_spawn(io, await_change(rx, missed), asio::detached);
  settle(io);
  EXPECT_EQ(missed.changed, true) << "changes made while it was away complete the next wait at once";
  EXPECT_EQ(missed.value, 3);
  Seen next;
  asio::co_spawn(io, await_change(rx, next), asio::detached);
  settle(io);
  EXPECT_FALSE(next.changed) << "two changes missed wake it once, not twice";
  tx.send(4);
  settle(io);
  EXPECT_EQ(next.value, 4);
}

TEST(Watch, OneChangeWakesEveryWaitingReceiverAndLaterSubscribersStartFromIt) {
  asio::io_context io;
  WatchSender<int> tx(7);
  auto a = tx.subscribe();
  auto b = tx.subscribe();
  Seen sa, sb;
  asio::co_spawn(io, await_change(a, sa), asio::detached);
  asio::co_spawn(io, await_change(b, sb), asio::detached);
  settle(io);
  tx.send(8);
  settle(io);
  EXPECT_EQ(sa.value, 8);
  EXPECT_EQ(sb.value, 8);

  // Subscribing copies the cell's current version, 1 here, so the first wait finds no difference
  // and parks.
  auto late = tx.subscribe();
  EXPECT_EQ(late.get(), 8);
  Seen sl;
  asio::co_spawn(io, await_change(late, sl), asio::detached);
  settle(io);
  EXPECT_FALSE(sl.changed) << "a change made before subscribing is not a change to this receiver";
}

TEST(Watch, TheSenderGoingWakesWaitersWithNoChangeAfterAnyUnseenOne) {
  asio::io_context io;
  std::optional<WatchSender<int>> tx(std::in_place, 0);
  auto waiting = tx->subscribe();
  // Stays at version 0 and starts no wait until the sender is gone.
  auto behind = tx->subscribe();
  Seen sw;
  asio::co_spawn(io, await_change(waiting, sw), asio::detached);
  settle(io);
  tx->send(5);
  settle(io);
  ASSERT_EQ(sw.changed, true);
  Seen again;
  asio::co_spawn(io, await_change(waiting, again), asio::detached);
  settle(io);
  // Closing the cell does not raise its version, so the woken wait goes round its loop, finds
  // nothing unseen and returns false.
  tx.reset();
  settle(io);
  EXPECT_EQ(again.changed, false) << "no change will come once the sender is gone";

  Seen unseen, after;
  // The receiver's own reference keeps the cell and its value alive. changed() compares versions
  // before it looks at the closed flag, so version 1 against 0 gives true first, and false only on
  // the next call.
  asio::co_spawn(io, await_change(behind, unseen), asio::detached);
  settle(io);
  EXPECT_EQ(unseen.changed, true) << "the last value sent is still delivered to one that had not seen it";
  EXPECT_EQ(unseen.value, 5);
  asio::co_spawn(io, await_change(behind, after), asio::detached);
  settle(io);
  EXPECT_EQ(after.changed, false);
}

TEST(Watch, ACancelledWaitLeavesNothingBehind) {
  asio::io_context io;
  WatchSender<int> tx(0);
  auto gone = tx.subscribe();
  auto stays = tx.subscribe();
  Seen sg, ss;
  asio::cancellation_signal abort;
  asio::co_spawn(io, await_change(gone, sg), asio::bind_cancellation_slot(abort.slot(), asio::detached));
  asio::co_spawn(io, await_change(stays, ss), asio::detached);
  settle(io);
  // The aborted wait throws before its answer is stored, so sg.changed stays empty even after the
  // send below, while the other receiver must still be woken by it.
  abort.emit(asio::cancellation_type::terminal);
  settle(io);
  EXPECT_TRUE(sg.aborted);
  tx.send(1);
  settle(io);
  EXPECT_FALSE(sg.changed);
  EXPECT_EQ(ss.value, 1);
}

// The tree-gone counter's use: several threads raise a count; a receiver on another thread that
// waits until it has reached a figure must get there, whichever raise it slept through.
TEST(Watch, ARaisedCountIsSeenToItsEndAcrossThreads) {
  constexpr int kRaisers = 2;
  constexpr int kRaises = 2000;
  asio::thread_pool pool(2);
  WatchSender<uint64_t> count(0);
  auto rx = count.subscribe();
  std::atomic<bool> reached{false};
  asio::co_spawn(pool, [&]() -> asio::awaitable<void> {
    // The value and its version are read under one lock. A raise that lands between this read and
    // the wait makes the versions differ, so changed() returns at once and the loop reads again;
    // the last of the 4000 raises cannot slip through.
    while (rx.get_and_mark() < kRaisers * kRaises) {
      if (!co_await rx.changed()) co_return;
    }
    reached = true;
  }, asio::detached);
  std::vector<std::thread> raisers;
  for (int t = 0; t < kRaisers; ++t) {
    raisers.emplace_back([&] {
      for (int i = 0; i < kRaises; ++i) count.modify([](uint64_t& v) { ++v; });
    });
  }
  for (auto& t : raisers) t.join();
  const bool done = pelk::testing::eventually([&] { return reached.load(); });
  EXPECT_TRUE(done) << "the receiver slept through the last raise";
  EXPECT_EQ(count.get(), uint64_t{kRaisers * kRaises});
  // A coroutine still parked counts as outstanding work, so join() alone would never return after
  // a failure.
  if (!done) pool.stop();
  pool.join();
}

}  // namespace
}  // namespace pelk::smb
