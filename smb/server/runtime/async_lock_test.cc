// The asynchronous locks: who gets in, in which order, and what a cancelled waiter leaves behind.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

#include "smb/server/runtime/async_locked.h"
#include "smb/server/runtime/async_mutex.h"
#include "smb/server/runtime/async_rw_lock.h"
#include "smb/server/runtime/shutdown_notifier.h"
#include "testing/eventually.h"

namespace pelk::smb {
namespace {

// Runs what is ready on a one-thread runtime, so a test can step the waiters one hand-off at a
// time.
struct Stepper {
  asio::io_context io;
  void settle() {
    // poll() leaves the context stopped when it runs out of work, and a stopped context runs
    // nothing until restart().
    io.restart();
    io.poll();
  }
};

// A reader or writer that records when it got in and holds until told to let go.
struct Holder {
  explicit Holder(std::string n) : name(std::move(n)) {}
  std::string name;
  bool in = false;
  bool aborted = false;
  ShutdownNotifier release;  // a latch: raised once, it lets the holder go
  void let_go() { release.notify(); }
};

// The awaitable passed in is lazy, so the lock is asked for only when settle() runs this
// coroutine, not where it is spawned. The guard lives to the end of the try block, so let_go()
// followed by a settle releases the lock. A cancelled wait for the lock throws std::system_error
// and sets aborted, with in still false.
template <class Guard>
asio::awaitable<void> hold_until_released(asio::awaitable<Guard> acquire, Holder& h,
                                          std::vector<std::string>& order) {
  try {
    auto guard = co_await std::move(acquire);
    h.in = true;
    order.push_back(h.name);
    co_await h.release.wait();
  } catch (const std::system_error&) {
    h.aborted = true;
  }
}

TEST(AsyncRwLock, AWriterQueuedBehindReadersGoesBeforeLaterReaders) {
  Stepper s;
  AsyncRwLock lock;
  std::vector<std::string> order;
  Holder r1{"r1"}, r2{"r2"}, w{"w"}, r3{"r3"}, r4{"r4"};
  for (Holder* h : {&r1, &r2}) asio::co_spawn(s.io, hold_until_released(lock.read(), *h, order), asio::detached);
  s.settle();
  asio::co_spawn(s.io, hold_until_released(lock.write(), w, order), asio::detached);
  // Settling between the spawns fixes the arrival order: the writer is in the queue before r3 and
  // r4 ask.
  s.settle();
  for (Holder* h : {&r3, &r4}) asio::co_spawn(s.io, hold_until_released(lock.read(), *h, order), asio::detached);
  s.settle();
  EXPECT_TRUE(r1.in && r2.in);
  EXPECT_FALSE(w.in);
  EXPECT_FALSE(r3.in) << "a reader arriving after a waiting writer must not overtake it";
  // The three are w, r3 and r4.
  EXPECT_EQ(lock.waiting(), 3u);

  r1.let_go();
  s.settle();
  EXPECT_FALSE(w.in) << "one reader still holds";
  r2.let_go();
  s.settle();
  EXPECT_TRUE(w.in);
  EXPECT_FALSE(r3.in || r4.in);

  // The writer's release grants r3 and r4 in one pass over the queue, so a single settle lets both
  // in.
  w.let_go();
  s.settle();
  EXPECT_TRUE(r3.in && r4.in) << "readers queued together get in together";
  EXPECT_EQ(order, (std::vector<std::string>{"r1", "r2", "w", "r3", "r4"}));
  r3.let_go();
  r4.let_go();
  s.settle();
  EXPECT_EQ(lock.readers(), 0u);
}

TEST(AsyncRwLock, ACancelledWaitingWriterLetsTheReadersBehindItIn) {
  Stepper s;
  AsyncRwLock lock;
  std::vector<std::string> order;
  Holder r1{"r1"}, w{"w"}, r2{"r2"};
  asio::co_spawn(s.io, hold_until_released(lock.read(), r1, order), asio::detached);
  s.settle();
  asio::cancellation_signal abort;
  // The slot bound to the completion token reaches whatever operation the coroutine is suspended
  // in, here the wait inside lock.write().
  asio::co_spawn(s.io, hold_until_released(lock.write(), w, order),
                 asio::bind_cancellation_slot(abort.slot(), asio::detached));
  s.settle();
  asio::co_spawn(s.io, hold_until_released(lock.read(), r2, order), asio::detached);
  s.settle();
  // r1 and r2 could share the lock; only the queued writer keeps r2 out.
  EXPECT_FALSE(r2.in);

  // Terminal cancellation is the kind that a coroutine started by co_spawn lets through by
  // default.
  abort.emit(asio::cancellation_type::terminal);
  s.settle();
  EXPECT_TRUE(w.aborted);
  EXPECT_FALSE(w.in);
  // r1 still holds the lock, so it is the writer's withdrawal that lets r2 in, not a release.
  EXPECT_TRUE(r2.in);
  EXPECT_EQ(lock.waiting(), 0u);
  r1.let_go();
  r2.let_go();
  s.settle();
  EXPECT_EQ(lock.readers(), 0u);
  EXPECT_FALSE(lock.write_held());
}

TEST(AsyncMutex, ServesWaitersInArrivalOrder) {
  Stepper s;
  AsyncMutex mutex;
  std::vector<std::string> order;
  std::vector<std::unique_ptr<Holder>> owned;
  for (const char* n : {"a", "b", "c", "d"}) owned.push_back(std::make_unique<Holder>(n));
  for (auto& hp : owned) {
    Holder& h = *hp;
    asio::co_spawn(s.io, hold_until_released(mutex.lock(), h, order), asio::detached);
    // One settle per spawn makes the order certain: a takes the free mutex, then b, c and d queue
    // in turn.
    s.settle();
  }
  for (size_t i = 0; i < owned.size(); ++i) {
    EXPECT_TRUE(owned[i]->in) << owned[i]->name;
    if (i + 1 < owned.size()) {
      EXPECT_FALSE(owned[i + 1]->in) << owned[i + 1]->name;
    }
    owned[i]->let_go();
    s.settle();
  }
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_FALSE(mutex.held());
}

// On a pool of threads, with readers arriving all the time: a writer never shares the lock with
// anyone, and every writer gets in while the readers are still coming.
TEST(AsyncRwLockConcurrency, AWriterNeverSharesTheLockAndGetsInUnderAStreamOfReaders) {
  asio::thread_pool pool(4);
  AsyncRwLocked<long> value(0);
  std::atomic<int> readers_in{0};
  std::atomic<int> writers_in{0};
  std::atomic<bool> overlap{false};
  std::atomic<int> writes_done{0};
  std::atomic<bool> stop{false};
  std::atomic<long> reads_after_stop_request{0};
  constexpr int kWriters = 8;
  constexpr long kReadBound = 50'000;  // far more than a fair lock lets pass before a writer

  std::atomic<long> reads{0};
  auto reader = [&]() -> asio::awaitable<void> {
    while (!stop.load()) {
      auto v = co_await value.read();
      // Readers look for a writer inside and writers look for anyone inside, so an overlap can be
      // caught from either side.
      if (writers_in.load() != 0) overlap = true;
      readers_in++;
      // Posting gives up the thread with the guard still held, which lets other coroutines try the
      // lock meanwhile.
      co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
      // The count must drop before the guard goes at the end of the loop body. Dropped later, it
      // could still be 1 when a writer rightly gets in, and the test would report a false overlap.
      readers_in--;
      // Ends the run if the writers starve. The last writer then gets in only after the readers
      // quit and records more than kReadBound reads, which fails the final check.
      if (++reads > kReadBound) stop = true;
    }
  };
  auto writer = [&]() -> asio::awaitable<void> {
    auto v = co_await value.write();
    if (readers_in.load() != 0 || writers_in.load() != 0) overlap = true;
    writers_in++;
    ++*v;
    co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
    writers_in--;
    // The atomic increment gives the value 8 to one writer only, and that one notes the read count
    // before it stops the readers.
    if (++writes_done == kWriters) {
      reads_after_stop_request = reads.load();
      stop = true;
    }
  };
  for (int i = 0; i < 6; ++i) asio::co_spawn(pool, reader(), asio::detached);
  for (int i = 0; i < kWriters; ++i) asio::co_spawn(pool, writer(), asio::detached);
  pool.join();
  EXPECT_FALSE(overlap.load()) << "a writer shared the lock";
  EXPECT_EQ(writes_done.load(), kWriters);
  // After join() no coroutine is left, so the value can be read without the lock; 8 writers adding
  // 1 each make 8.
  EXPECT_EQ(value.unguarded(), kWriters);
  EXPECT_LT(reads_after_stop_request.load(), kReadBound) << "the writers waited out the readers";
}

}  // namespace
}  // namespace pelk::smb
