// The fetch pool end to end over a drive held in memory: shared fetches, hedged slow GETs, short
// answers, a silent store, an index busy with another write, and failures inside the pool's
// threads.
#include "daemon/core/fetch/pool/pool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <thread>

#include "daemon/core/fetch/pool/memory_drive.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "testing/still_clock.h"
#include "testing/thread_refusal.h"

namespace pelk::pool {
namespace {

using namespace std::chrono_literals;
using testing::Behaviour;
using testing::Drive;
using testing::MemoryBackend;
using testing::MemoryCache;
using testing::plain_of;
// The constant is 32 bits wide, so products that become file offsets widen it first with
// uint64_t{kMiB}; a 32-bit product would wrap to 0 at 4096 blocks.
constexpr uint32_t kMiB = 1'048'576;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

TEST(PoolRead, RangesFoldersVersionsAndRewrites) {
  Drive d;
  d.cache->add_file(1, 3 * uint64_t{kMiB} + 100, kMiB, *d.backend, "pack-1");
  d.cache->add_file(2, 0, kMiB, *d.backend, "pack-2");
  d.cache->add_file(5, kMiB, kMiB, *d.backend, "pack-5");
  d.cache->add_file(6, kMiB, kMiB, *d.backend, "pack-6");
  d.cache->index.files[2].dir = true;
  d.cache->index.files[2].name = "Movies";
  // A version above zero gives the pinned read further down a real earlier number to ask for:
  // version - 1 would wrap if the version were 0.
  d.cache->generation[1] = 7;
  d.start();
  const uint64_t size = 3 * uint64_t{kMiB} + 100;
  struct Case {
    const char* name;
    int64_t file;
    uint64_t start, end;
    // Left empty, the read is unpinned: pin_version is passed as false and the expected version as
    // a filler 0.
    std::optional<uint64_t> pinned;
    int rewrites;
    std::string failure;  // empty: success
    // Compared on success only; a case that expects a failure moves on to the next before this is
    // looked at, so those rows leave it at 0.
    uint64_t bytes = 0;
  };
  // The clipped case asks for [size - 50, size + 500), which is 3145778 to 3146328. The file ends
  // at 3145828, so 50 bytes come back. A start exactly at the size is a success with no bytes,
  // while an end below its start is an error.
  const std::vector<Case> cases = {
      {"ends before it starts", 1, 10, 9, {}, 0, "range 10..9 of file 1 ends before it starts"},
      {"empty range", 1, 10, 10, {}, 0, "", 0},
      {"past the end is clipped", 1, size - 50, size + 500, {}, 0, "", 50},
      {"at the end", 1, size, size + 10, {}, 0, "", 0},
      {"a folder, even empty", 2, 0, 0, {}, 0, "Movies is a folder and has no bytes"},
      {"no such item", 99, 0, 1, {}, 0, "no item 99"},
      {"rewritten under one pass is read again", 5, 0, 100, {}, 1, "", 100},
      {"rewritten under three passes", 6, 0, 100, {}, 3,
       "file 6 was rewritten 3 times while one read of it was in flight"},
  };
  for (const Case& c : cases) {
    {
      // Set afresh for each case, so that rewrites asked for by one case cannot reach the next.
      // The cache's mutex is held because the pool's threads are already running.
      std::lock_guard lock(d.cache->mu);
      d.cache->rewrites = c.rewrites;
    }
    auto got = d.pool->read_pinned(*d.prefetcher, c.file, c.start, c.end, c.pinned.has_value(), c.pinned.value_or(0));
    if (!c.failure.empty()) {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error(), c.failure) << c.name;
      // A failed result holds no variant, so the checks on its bytes must not be reached.
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error();
    ASSERT_TRUE(std::holds_alternative<Bytes>(got.value())) << c.name;
    EXPECT_EQ(std::get<Bytes>(got.value()), d.expected(c.file, c.start, c.end)) << c.name;
    EXPECT_EQ(std::get<Bytes>(got.value()).size(), c.bytes) << c.name;
  }
  // Checked after the failing cases too: a read that ends in an error, or starts over after a
  // rewrite, has to give back its leases just as a successful one does.
  EXPECT_EQ(d.cache->leases(), 0u);

  uint64_t version;
  {
    std::lock_guard lock(d.cache->mu);
    version = d.cache->generation[1];
  }
  // A version mismatch is an answer, not an error: the result is ok and holds Replaced with both
  // versions, so callers must look at the variant before they take bytes from it.
  auto replaced = d.pool->read_pinned(*d.prefetcher, 1, 0, 10, true, version - 1);
  ASSERT_TRUE(replaced.ok());
  ASSERT_TRUE(std::holds_alternative<Replaced>(replaced.value()));
  EXPECT_EQ(std::get<Replaced>(replaced.value()).expected, version - 1);
  EXPECT_EQ(std::get<Replaced>(replaced.value()).now, version);

  // demand looks for a block covering the offset, not for the item itself, so the same absent file
  // gives another text here than the "no item 99" of read_pinned.
  auto beyond = d.pool->demand(99, 0);
  ASSERT_FALSE(beyond.ok());
  EXPECT_EQ(beyond.error(), "no block covers file 99 offset 0");
}

TEST(PoolRead, AHotCopyOfTheWrongLengthFailsTheRead) {
  Drive d;
  d.cache->add_file(3, 2 * uint64_t{kMiB}, kMiB, *d.backend, "pack-3");
  d.start();
  const BlockRow second = d.cache->rows(3)[1];
  d.cache->index.files[3].blocks[1].resident = true;  // so the read asks nobody to fetch it
  // The row promises 1048576 bytes and the hot copy has 10. The read copies each block to its
  // place in one reply, so a short block let through would leave a gap in the middle of it.
  d.cache->put_hot(second.hash, Bytes(10, 1));
  auto got = d.read_bounded(3, 0, 2 * uint64_t{kMiB});
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), "block " + hex(second.hash) + " came back 10 bytes, not 1048576");
}

TEST(PoolRead, PinnedRowsAreKeptAndAFailureNamesItsBlock) {
  Drive d;
  d.cache->add_file(4, 4 * uint64_t{kMiB}, kMiB, *d.backend, "pack-4");
  d.start();
  const auto rows = d.cache->rows(4);
  auto pinned = std::async(std::launch::async, [&] { return d.pool->pinned({rows[0], rows[1]}); });
  ASSERT_EQ(pinned.wait_for(60s), std::future_status::ready);
  EXPECT_TRUE(pinned.get().ok());
  EXPECT_TRUE(d.cache->on_disk(rows[0].hash));
  EXPECT_TRUE(d.cache->on_disk(rows[1].hash));

  d.backend->behave([](uint64_t, const MemoryBackend::Get& g) {
    Behaviour b;
    // True for a GET whose range contains the first byte of block 2, whether it asks for that
    // block alone or together with its neighbour. A GET of block 3 alone starts at 3 MiB and is
    // let through, so the failure can be pinned to one block.
    if (g.offset <= 2 * uint64_t{kMiB} && g.offset + g.len > 2 * uint64_t{kMiB}) b.fail = "404 NoSuchKey";
    return b;
  });
  auto failing = std::async(std::launch::async, [&] { return d.pool->pinned({rows[2], rows[3]}); });
  ASSERT_EQ(failing.wait_for(60s), std::future_status::ready);
  auto failed = failing.get();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().offset, 2 * uint64_t{kMiB});
  EXPECT_EQ(failed.error().text, "404 NoSuchKey");
  std::lock_guard lock(d.pool->core().shared.mu);
  // A failed call must stop waiting on its other rows as well. A waiter count left above zero
  // would make a ticket look wanted after its caller has gone.
  for (const auto& [n, t] : d.pool->core().shared.state.tickets) EXPECT_EQ(t.waiters, 0u) << "ticket " << n;
}

TEST(PoolRead, ReadAheadBeyondTheReserveIsHeldBackAndSaidAtEachDoubling) {
  pelk::testing::StderrCapture capture;
  Drive d;
  d.cache->add_file(7, 40 * uint64_t{kMiB}, kMiB, *d.backend, "pack-7");
  d.cache->reserve = 0;
  d.start();
  const auto rows = d.cache->rows(7);
  for (size_t at = 0; at < 40; at += 10) {
    // Four separate plans of 10 MiB each, because the amount held back adds up across calls to
    // speculate and the message depends on the running total, not on the size of one plan.
    const std::vector<BlockRow> plan(rows.begin() + static_cast<std::ptrdiff_t>(at),
                                     rows.begin() + static_cast<std::ptrdiff_t>(at + 10));
    EXPECT_TRUE(d.pool->speculate(plan).empty()) << "a reserve of 0 keeps nothing";
  }
  // 10, 20, 30 and 40 MiB held back: said at 20 (past 16) and at 40 (past twice 20).
  EXPECT_EQ(capture.count("pelkos-core: read-ahead held back "), 2u) << capture.text();
  EXPECT_EQ(capture.count("pelkos-core: read-ahead held back 20 MB of planned blocks that a read-ahead reserve of 0 KB "
                          "cannot keep: fetched, they would be discarded as they landed and planned again on the next "
                          "read. Reads continue with less read-ahead; a larger cache budget restores it"),
            1u);
  EXPECT_EQ(capture.count("pelkos-core: read-ahead held back 40 MB"), 1u);
  // Rows held back are not queued at all, so no worker has anything to ask the store for.
  EXPECT_TRUE(d.backend->gets().empty());
}

TEST(PoolFetch, ManyReadersOfOneColdFileShareEachFetch) {
  Drive d;
  d.cache->add_file(1, 8 * uint64_t{kMiB}, kMiB, *d.backend, "pack-1");
  // A cold store: no block comes back before every reader has asked for the first one.
  d.backend->behave([](uint64_t, const MemoryBackend::Get&) { return Behaviour{.gated = true}; });
  d.start();
  testing::hold_waits(*d.pool);
  const Hash first = d.cache->rows(1)[0].hash;
  std::thread gate([&] {
    // Polls for at least two minutes, then opens the gate whether or not all readers arrived; the
    // readers are then released and the checks below can report what went wrong.
    for (int i = 0; i < 120000; ++i) {
      {
        std::lock_guard lock(d.pool->core().shared.mu);
        const Shared& s = d.pool->core().shared.state;
        auto in = s.inflight.find(first);
        // inflight leads from a block's hash to its ticket number, and the ticket counts its
        // waiters. A count of 64 on this one ticket means that all the readers share it.
        if (in != s.inflight.end() && s.tickets.at(in->second).waiters == 64) break;
      }
      std::this_thread::sleep_for(1ms);
    }
    d.backend->open_gate();
  });
  std::vector<std::thread> readers;
  std::atomic<int> right{0}, ready{0};
  const Bytes want = d.expected(1, 0, 8 * uint64_t{kMiB});
  for (int i = 0; i < 64; ++i)
    readers.emplace_back([&] {
      // Each reader counts itself in and spins until all 64 have, so that the reads start close
      // together rather than one after another.
      ready += 1;
      while (ready.load() < 64) std::this_thread::yield();
      auto got = d.read_bounded(1, 0, 8 * uint64_t{kMiB});
      if (got.ok() && got.value() == want) ++right;
    });
  for (auto& t : readers) t.join();
  gate.join();
  EXPECT_EQ(right.load(), 64);
  uint64_t hedges = 0;
  {
    std::lock_guard lock(d.pool->core().shared.mu);
    hedges = d.pool->core().shared.state.hedges_fired;
  }
  // Every block's sealed bytes were asked for once, plus at most the hedges fired.
  std::map<uint64_t, uint64_t> covered;
  // Counts the GETs that touched each block. A GET at offset 0 of 3 MiB adds one to blocks 0, 1
  // and 2, so the result does not depend on how the workers grouped blocks into runs.
  for (const auto& g : d.backend->gets())
    for (uint64_t at = g.offset; at < g.offset + g.len; at += kMiB) covered[at / kMiB] += 1;
  ASSERT_EQ(covered.size(), 8u);
  // The allowance is the total of hedges fired, since a hedge repeats a range and may fall on any
  // block. With no hedges, a block may be asked for once only.
  for (const auto& [block, times] : covered) EXPECT_LE(times, 1 + hedges) << "block " << block;
  for (const BlockRow& r : d.cache->rows(1)) EXPECT_EQ(d.cache->writes_of(r.hash), 1u) << "one file per block";
  EXPECT_EQ(d.cache->leases(), 0u) << "every pass gives its leases back";
}

// Read-ahead nobody waits for ends its ticket without a copy of its bytes; a reader who joins the
// ticket before its admission is over still gets them, and the rest are read from the hot set.
TEST(PoolFetch, ReadAheadReachesAReaderWhoJoinsWhileItIsAdmitted) {
  Drive d;
  d.cache->add_file(3, 4 * uint64_t{kMiB}, kMiB, *d.backend, "pack-3");
  const auto rows = d.cache->rows(3);
  // Atomic because the hook sets it on the pool's side while the test reads it on its own thread.
  std::atomic<bool> joined{false};
  // Holds up the admission of the first block, for about 10 s at least, until a reader waits on
  // its ticket. Without this the block could be admitted before demand_row runs, and the reader
  // would find it in the cache instead of joining. The other rows pass straight through.
  d.cache->before_admit = [&](const BlockRow& row) {
    if (row.hash != rows[0].hash) return;
    for (int i = 0; i < 10000 && !joined; ++i) {
      {
        std::lock_guard lock(d.pool->core().shared.mu);
        const Shared& s = d.pool->core().shared.state;
        auto in = s.inflight.find(row.hash);
        joined = in != s.inflight.end() && s.tickets.at(in->second).waiters > 0;
      }
      std::this_thread::sleep_for(1ms);
    }
  };
  d.start();
  ASSERT_EQ(d.pool->speculate(rows).size(), 4u);
  auto demanded = std::async(std::launch::async, [&] { return d.pool->demand_row(rows[0]); });
  ASSERT_EQ(demanded.wait_for(60s), std::future_status::ready);
  auto got = demanded.get();
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_TRUE(joined.load()) << "the reader joined the read-ahead's ticket before its admission ended";
  EXPECT_EQ(got->bytes, plain_of(rows[0]));

  (void)pelk::testing::eventually([&] { return d.cache->admitted_order().size() >= 4; });
  ASSERT_EQ(d.cache->admitted_order().size(), 4u);
  auto rest = d.read_bounded(3, kMiB, 4 * uint64_t{kMiB});
  ASSERT_TRUE(rest.ok()) << rest.error();
  EXPECT_EQ(rest.value(), d.expected(3, kMiB, 4 * uint64_t{kMiB}));
  // A second write would mean that a block was fetched again for the later readers instead of
  // being served from what the read-ahead had landed.
  for (const BlockRow& r : rows) EXPECT_EQ(d.cache->writes_of(r.hash), 1u) << "fetched and kept once";
}

TEST(PoolFetch, SlowGetsAreHedgedAndTheReadFinishes) {
  Drive d;
  d.cache->add_file(2, 64 * uint64_t{kMiB}, kMiB, *d.backend, "pack-2");
  // Every 5th range asked for is slow the first time; asked again (the hedge) it is not.
  d.backend->behave([firsts = uint64_t{0}](uint64_t, const MemoryBackend::Get& g) mutable {
    Behaviour b;
    // The order of the two conditions matters: a repeated GET stops at the first one and does not
    // advance the counter, so hedges neither become slow themselves nor shift which first requests
    // do. The 5th, 10th and 15th first requests are late, and so on.
    if (!g.repeat && ++firsts % 5 == 0) b.first_byte = 1500ms;
    return b;
  });
  d.start();
  const auto t0 = Clock::now();
  auto got = d.read_bounded(2, 0, 64 * uint64_t{kMiB});
  // The time taken also sets the limit on hedges below. A read of 2.4 s is cut to 2, and the extra
  // 1 covers the part second, so up to 16 + 2 + 1 = 19 may have fired.
  const double took = seconds_since(t0);
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got.value(), d.expected(2, 0, 64 * uint64_t{kMiB}));
  const HedgeCount h = d.hedges(2);
  EXPECT_GE(h.fired, 1u);
  // At most 16 outstanding, and one earned back per second the read took.
  EXPECT_LE(h.fired, 16u + static_cast<uint32_t>(took) + 1);
  // A win means that the second GET answered before the late first one, so the hedges did shorten
  // the read and were not merely sent.
  EXPECT_GE(h.won, 1u);
  std::printf("64-block demand read with every 5th GET 1.5 s late: %.3f s, %u hedges fired, %u won\n", took,
              h.fired, h.won);
}

TEST(PoolFetch, AFilesSeventeenthSlowGetGoesUnhedgedWithOneLine) {
  pelk::testing::StderrCapture capture;
  Drive d;
  d.cache->add_file(20, 20 * uint64_t{kMiB}, kMiB, *d.backend, "pack-20");
  // Every block's first GET is slow; asked again (the hedge) it answers at once.
  d.backend->behave([](uint64_t, const MemoryBackend::Get& g) {
    Behaviour b;
    if (!g.repeat) b.first_byte = 700ms;
    return b;
  });
  d.start();
  {
    // Nothing is earned back during the read, however slowly it runs (earning back is tested
    // on its own above).
    std::lock_guard lock(d.pool->core().shared.mu);
    // The read takes far less than an hour, so the allowance stays at 16 and the exact count below
    // holds on a slow machine too.
    d.pool->core().shared.state.earn_period = std::chrono::hours(1);
  }
  auto got = d.read_bounded(20, 0, 20 * uint64_t{kMiB});
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got.value(), d.expected(20, 0, 20 * uint64_t{kMiB}));
  const HedgeCount h = d.hedges(20);
  // An equality, not a bound: there are more slow GETs than the allowance of 16. Those past it are
  // left to finish after their 700 ms, which is why the bytes still come out whole.
  EXPECT_EQ(h.fired, 16u);
  EXPECT_EQ(capture.count("pelkos-core: file 20 has 16 of its 16 hedges outstanding; a slow GET a reader waits on "
                          "(block "),
            1u)
      << capture.text();
  // The expected wording keeps "one per 1s" although this test has set the period to an hour.
  EXPECT_NE(capture.text().find(") goes unduplicated until one is earned back (one per 1s)"), std::string::npos);
}

TEST(PoolFetch, ShortStretchIsRetriedBlockByBlock) {
  pelk::testing::StderrCapture capture;
  Drive d;
  d.cache->add_file(3, 3 * uint64_t{kMiB}, kMiB, *d.backend, "pack-3");
  d.backend->behave([](uint64_t n, const MemoryBackend::Get&) {
    Behaviour b;
    // Only the first GET is cut, by one byte: 3145727 of the 3145728 asked for. The retries that
    // follow get full answers.
    if (n == 1) b.short_by = 1;
    return b;
  });
  // With a single worker the three neighbouring blocks go out as one run in one GET, which the
  // exact lengths below rely on.
  d.start(1, 0);
  {
    // A GET a loaded machine runs slowly must not be hedged: the GETs counted are the retry's own.
    std::lock_guard lock(d.pool->core().shared.mu);
    d.pool->core().shared.state.hedge_floor = std::chrono::hours(1);
  }
  auto got = d.read_bounded(3, 0, 3 * uint64_t{kMiB});
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got.value(), d.expected(3, 0, 3 * uint64_t{kMiB}));
  const auto gets = d.backend->gets();
  // One GET for the whole stretch and then one for each of its three blocks. The blocks are asked
  // for again alone because a short answer to the stretch is not used in part.
  ASSERT_EQ(gets.size(), 4u);
  EXPECT_EQ(gets[0].len, 3 * kMiB);
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(gets[i].len, kMiB) << i;
  EXPECT_EQ(capture.count("pelkos-core: a ranged GET of 3 blocks at pack-3+0 failed (3145727 bytes where 3145728 "
                          "were asked for); retrying each block alone"),
            1u)
      << capture.text();
}

TEST(PoolFetch, SilentStoreFailsTheReadAfterTwoSecondsAndAFlowingOneNever) {
  {
    // The reader's wait and the store's silence are both measured on a clock the test moves.
    pelk::testing::StillClock clock;
    Drive d;
    d.cache->add_file(4, kMiB, kMiB, *d.backend, "pack-4");
    d.backend->behave([](uint64_t, const MemoryBackend::Get&) { return Behaviour{.silent = true}; });
    d.backend->use_clock(clock.quiet_reader());
    d.start();
    d.pool->core().wait_clock = clock.reader();
    auto read = d.read_later(4, 0, kMiB);
    auto done = [&] { return read.wait_for(0s) == std::future_status::ready; };
    // Once a reader waits on the block's ticket it has taken the instant its wait began.
    ASSERT_TRUE(d.until_shared([](const Shared& s) {
      return std::any_of(s.tickets.begin(), s.tickets.end(), [](const auto& t) { return t.second.waiters > 0; });
    }));
    // Moves the clock while holding the shared mutex, so a reader cannot check the old time and
    // then go to sleep after the notification has passed. The count of clock reads is returned
    // from under the same lock, so looks beyond that count see the new time.
    auto step_to = [&](std::chrono::nanoseconds since_start) {
      std::lock_guard lock(d.pool->core().shared.mu);
      // The clock's start is 1 s, so a step to 2s - 1ns sets it to 2999999999 and a step to 2s
      // sets it to 3000000000.
      clock.now = 1'000'000'000 + since_start.count();
      d.pool->core().landing_cv.notify_all();
      return clock.reads.load();
    };
    // Just short of the limit the reader looks at the clock and waits on: two further looks
    // without an outcome mean the first did not give up.
    const uint64_t before = step_to(2s - 1ns);
    ASSERT_TRUE(clock.seen_from(before, 2, done));
    ASSERT_FALSE(done()) << "the read gave up before the store was silent for 2 s";
    (void)step_to(2s);
    // Exactly 2 s is enough: the limit is reached at 2 s, not first passed after it. One
    // nanosecond less kept the reader waiting above.
    ASSERT_EQ(read.wait_for(60s), std::future_status::ready) << "the read waits on past 2 s of silence";
    auto got = read.get();
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), "the backend has sent nothing for 2.0s; gave up after waiting 2.0s");
    d.backend->use_clock({});  // the pool's threads outlive this block, and the store with them
  }
  {
    Drive d;
    d.cache->add_file(5, kMiB, kMiB, *d.backend, "pack-5");
    // The answer takes 3 s, longer than the 2 s limit, but bytes keep coming. What ends a read is
    // the store's silence, not the length of the wait alone.
    d.backend->behave([](uint64_t, const MemoryBackend::Get&) { return Behaviour{.flowing = 3000ms}; });
    d.start();
    auto got = d.read_bounded(5, 0, kMiB);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got.value(), d.expected(5, 0, kMiB));
  }
}

TEST(PoolFetch, DemandReadsAreNotHeldBehindABusyIndex) {
  Drive d;
  d.cache->add_file(6, 4 * uint64_t{kMiB}, kMiB, *d.backend, "pack-6");
  d.cache->add_file(7, 2 * uint64_t{kMiB}, kMiB, *d.backend, "pack-7");
  d.start();
  d.cache->set_busy(true);
  d.pool->speculate(d.cache->rows(6));
  (void)pelk::testing::eventually([&] { return d.cache->busy_answers.load() != 0; });
  // The read below proves something only if read-ahead has already been turned away by the busy
  // index, so the test stops here if that has not happened.
  ASSERT_GT(d.cache->busy_answers.load(), 0u) << "the read-ahead reached the busy index";
  auto got = d.read_bounded(7, 0, 2 * uint64_t{kMiB});
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got.value(), d.expected(7, 0, 2 * uint64_t{kMiB}));
  // Released only after the demand read has returned, so that read cannot have been waiting for
  // the index to come free.
  d.cache->set_busy(false);
  const auto rows = d.cache->rows(6);
  auto all_kept = [&] {
    return std::all_of(rows.begin(), rows.end(), [&](const BlockRow& r) { return d.cache->on_disk(r.hash); });
  };
  // Nothing asks for these blocks again. The pool itself has to keep the landed read-ahead and try
  // its admission once more.
  for (int i = 0; i < 10000 && !all_kept(); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(all_kept()) << "the held read-ahead is kept once the index lets go";
}

TEST(PoolFetch, PlanningFailureDoesNotCostAReadItsBytes) {
  pelk::testing::StderrCapture capture;
  Drive d;
  d.cache->add_file(8, 4 * uint64_t{kMiB}, kMiB, *d.backend, "pack-8");
  d.start();
  ASSERT_TRUE(d.read_bounded(8, 0, kMiB).ok());
  {
    std::lock_guard lock(d.cache->mu);
    d.cache->index.fail_from(1);  // the read's map is read, then every index call fails
  }
  for (int i = 0; i < 2; ++i) {
    auto got = d.read_bounded(8, 3 * uint64_t{kMiB}, 4 * uint64_t{kMiB});
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got.value(), d.expected(8, 3 * uint64_t{kMiB}, 4 * uint64_t{kMiB}));
    std::lock_guard lock(d.cache->mu);
    // The allowance counts index calls, so it is set again after each read. Otherwise the second
    // read would fail on its own block map, which is a real read failure and not a planning one.
    d.cache->index.fail_from(1);
  }
  // Two reads failed to plan but one line is expected: the message marks the start of the trouble
  // and is not repeated while it lasts.
  EXPECT_EQ(capture.count("pelkos-core: read-ahead could not be planned, reads are served without it until it can: "),
            1u)
      << capture.text();
}

TEST(PoolFetch, FailuresInsideThePoolsThreadsReachTheReaderAndThePoolGoesOn) {
  pelk::testing::StderrCapture capture;
  Drive d;
  struct Case {
    const char* name;
    std::atomic<int>* hook;
    const char* text;
    int64_t file;
  };
  const Case cases[] = {
      {"worker", &d.backend->throw_in_locate, "the fetch worker carrying it panicked", 11},
      {"GET thread", &d.backend->throw_in_get, "fetch thread vanished", 12},
      {"admitter", &d.cache->throw_in_admit, "writing it to the cache panicked", 13},
  };
  for (const Case& c : cases) d.cache->add_file(c.file, kMiB, kMiB, *d.backend, "pack-" + std::to_string(c.file));
  d.cache->add_file(9, 3 * uint64_t{kMiB}, kMiB, *d.backend, "pack-9");
  // Two workers, because the first case costs one of them for good. The other has to carry the
  // remaining cases and the final read.
  d.start(2, 0);
  for (const Case& c : cases) {
    // Arms a single failure in the part under test. Each case also has a file of its own, so no
    // block or ticket from an earlier case can answer for it.
    c.hook->store(1);
    auto got = d.pool->demand(c.file, 0);
    ASSERT_FALSE(got.ok()) << c.name;
    EXPECT_EQ(got.error(), c.text) << c.name;
  }
  EXPECT_EQ(capture.count("pelkos-core: a fetch worker panicked carrying 1 blocks; 1 failed to whoever waited on "
                          "them, and the pool goes on with one worker fewer"),
            1u)
      << capture.text();
  // A full read after all three failures shows that the remaining worker, the GET path and the
  // admitter each still work.
  auto again = d.read_bounded(9, 0, 3 * uint64_t{kMiB});
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again.value(), d.expected(9, 0, 3 * uint64_t{kMiB}));
}

TEST(PoolStart, APoolWhoseThreadsCannotAllStartLeavesNoneRunning) {
  struct Case {
    const char* name;
    size_t allowed;
  };
  // The pool starts four workers and then the admitter, five threads in all. With 0 allowed the
  // first worker is refused, with 2 the third, and with 4 the admitter.
  const Case cases[] = {{"the first worker", 0}, {"a worker midway", 2}, {"the admitter", 4}};
  for (const Case& c : cases) {
    auto cache = std::make_shared<MemoryCache>();
    auto backend = std::make_shared<MemoryBackend>();
    pelk::testing::StderrCapture capture;
    {
      pelk::testing::RefusedThreadStarts refuse(c.allowed);
      auto made = Pool::with_config(cache, backend, 4, 0, {});
      ASSERT_FALSE(made.ok()) << c.name;
      EXPECT_EQ(made.error(), "failed to spawn thread") << c.name;
      EXPECT_EQ(refuse.started(), c.allowed) << c.name;
    }
    // The threads that did start have ended and let go of the drive's cache and backend.
    EXPECT_EQ(cache.use_count(), 1) << c.name;
    EXPECT_EQ(backend.use_count(), 1) << c.name;
    EXPECT_EQ(capture.count("pelkos-core: the fetch pool started " + std::to_string(c.allowed) +
                            " of its 5 threads and stopped them again: could not start a thread: refused by the test"),
              1u)
        << c.name;
  }
}

TEST(PoolFetch, WarmStopsAtAFailureAndCountsTheRest) {
  Drive d;
  d.cache->add_file(10, 5 * uint64_t{kMiB}, kMiB, *d.backend, "pack-10");
  d.backend->behave([](uint64_t, const MemoryBackend::Get& g) {
    Behaviour b;
    if (g.offset <= 2 * uint64_t{kMiB} && g.offset + g.len > 2 * uint64_t{kMiB}) b.fail = "503 SlowDown";
    return b;
  });
  d.start();
  const auto rows = d.cache->rows(10);
  auto out = std::async(std::launch::async, [&] { return d.pool->warm(rows, true); });
  ASSERT_EQ(out.wait_for(30s), std::future_status::ready);
  const WarmOutcome w = out.get();
  ASSERT_TRUE(w.failure);
  // Blocks are counted from 0 in this text, so block 2 is the third one and starts at 2 * 1048576
  // = 2097152.
  EXPECT_EQ(*w.failure, "block 2 of file 10 at 2097152: 503 SlowDown");
  // The failing block counts as not warmed along with those after it: 5 rows less the 2 before the
  // failure leaves 3, whether or not a later block was fetched.
  EXPECT_EQ(w.not_warmed, 3u);
  EXPECT_EQ(w.warmed_bytes, 2 * uint64_t{kMiB});
  // keep_first keeps bytes only for rows that start their file, and of these five rows that is row
  // 0 alone.
  ASSERT_EQ(w.first_blocks.size(), 1u);
  EXPECT_EQ(w.first_blocks[0].second, plain_of(rows[0]));
  auto resident = rows;
  // Marks copies of the rows only. The store still refuses block 2, so a success here shows that
  // the flag alone kept warm from fetching it.
  for (auto& r : resident) r.resident = true;
  EXPECT_FALSE(d.pool->warm(resident).failure) << "resident rows are not fetched";
}

}  // namespace
}  // namespace pelk::pool
