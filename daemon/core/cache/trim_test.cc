#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <limits>
#include <memory>
#include <thread>

#include "daemon/core/cache/cache.h"
#include "daemon/core/cache/test_cache.h"
#include "testing/log_capture.h"

namespace pelk::cache {
namespace {

using test::BlockIs;
using test::Drive;
using test::has_file;
using test::numbered;
using test::pinned_filler;
using test::resident_block;

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

// Runs work on a thread of its own and fails the whole test binary if it has not returned within
// a generous bound: a trim that spins under the cache lock would otherwise hang every test after.
template <class F>
void must_return(F work) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread t([done, work]() mutable {
    work();
    done->set_value();
  });
  if (finished.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "the trim did not return within 60 s: it spins under the cache lock";
    std::fflush(stdout);
    std::abort();
  }
  t.join();
}

TEST(Trim, StopsAtItsBoundOncePerLapAndTheNextTrimGoesOnFromItsCursor) {
  Drive d;
  Cache& c = d.open();
  pinned_filler(d, 4096, 1);  // stamps 1..4096: read past, never evicted
  for (uint32_t i = 0; i < 10; ++i) resident_block(d, numbered(i), 100, 10000 + i);
  ASSERT_TRUE(c.resync_resident().ok());
  const char* bound = "when a trim stopped under the lock because it reached its bound; the next trims and the "
                      "shared cache worker go on from there (said once a lap)";
  testing::StderrCapture err;

  ASSERT_TRUE(c.trim_to_as(0).ok());
  EXPECT_EQ(err.count(bound), 1u);
  ASSERT_TRUE(c.evict_cursor.has_value());
  EXPECT_EQ(c.evict_cursor->first, 2048);

  ASSERT_TRUE(c.trim_to_as(0).ok());
  EXPECT_EQ(err.count(bound), 1u) << "said again within the lap";
  ASSERT_TRUE(c.evict_cursor.has_value());
  EXPECT_EQ(c.evict_cursor->first, 4096);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_TRUE(d.resident_in_index(numbered(i)));

  // The third trim starts where the second stopped: the ten blocks past the fillers go, the lap
  // ends, and the new lap reaches its bound again and says so.
  ASSERT_TRUE(c.trim_to_as(0).ok());
  for (uint32_t i = 0; i < 10; ++i) {
    EXPECT_FALSE(d.resident_in_index(numbered(i))) << i;
    EXPECT_FALSE(has_file(d, numbered(i))) << i;
  }
  EXPECT_EQ(c.resident, 4096u);
  EXPECT_EQ(err.count(bound), 2u);
}

// A full page of 256 rows goes on to the next page within the lap; only a shorter page ends it.
TEST(Trim, AFullPageKeepsTheLapGoing) {
  Drive d;
  Cache& c = d.open();
  pinned_filler(d, 256, 1);
  resident_block(d, numbered(1), 100, 1000);
  ASSERT_TRUE(c.resync_resident().ok());
  testing::StderrCapture err;
  ASSERT_TRUE(c.trim_to_as(256).ok());
  EXPECT_FALSE(has_file(d, numbered(1)));
  EXPECT_EQ(c.resident, 256u);
  EXPECT_EQ(c.nothing_evictable_warnings, 0u);
}

TEST(Trim, ACacheOfOnlyUnsentBlocksWarnsOncePerEpisode) {
  Drive d;
  Cache& c = d.open();
  for (uint32_t i = 0; i < 3; ++i) resident_block(d, numbered(i), 1000, i + 1, BlockIs::Unsent);
  ASSERT_TRUE(c.resync_resident().ok());
  const std::string warning =
      "warn: cache over budget (3000 > 10, files kept offline not counted) with nothing evictable; unsent saves "
      "exceed the budget, and none of them is evicted";
  testing::StderrCapture err;

  ASSERT_TRUE(c.trim_to_as(10).ok());
  ASSERT_TRUE(c.trim_to_as(10).ok());
  EXPECT_EQ(err.count(warning), 1u);
  // A trim that finds the cache within its target ends the episode.
  ASSERT_TRUE(c.trim_to_as(1 << 20).ok());
  ASSERT_TRUE(c.trim_to_as(10).ok());
  EXPECT_EQ(err.count(warning), 2u);
  EXPECT_EQ(c.nothing_evictable_warnings, 2u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_TRUE(has_file(d, numbered(i)));
  EXPECT_EQ(c.resident, 3000u);
}

TEST(Trim, PrefetchedBlocksGoDownToTheReadAheadReserve) {
  struct Case {
    const char* what;
    uint64_t reserve;
    uint32_t dropped;  // of four 100-byte prefetched blocks, nearest to being read first
  };
  const Case cases[] = {
      {"no reserve: every prefetched block goes", 0, 4},
      {"a reserve keeps what fits in it", 250, 2},
  };
  const char* no_reserve = "pelkos-core: cache: no read-ahead reserve is set, so 0 KB of prefetched blocks are being "
                           "discarded as they land";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Drive d;
    Cache& c = d.open();
    c.limit = 1 << 30;
    c.readahead_reserve = k.reserve;
    for (uint32_t i = 0; i < 4; ++i) resident_block(d, numbered(i), 100, -1 - static_cast<int64_t>(i));
    ASSERT_TRUE(c.resync_resident().ok());
    testing::StderrCapture err;
    ASSERT_TRUE(c.trim_to_as(kMax).ok());
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(has_file(d, numbered(i)), i >= k.dropped) << i;
    EXPECT_EQ(c.speculative_dropped, 100u * k.dropped);
    EXPECT_EQ(c.resident, 100u * (4 - k.dropped));
    if (k.reserve == 0) {
      // More prefetched blocks land and are trimmed; the message stays said once in the cache's life.
      resident_block(d, numbered(10), 100, -20);
      ASSERT_TRUE(c.trim_to_as(kMax).ok());
      EXPECT_FALSE(has_file(d, numbered(10)));
      EXPECT_EQ(err.count(no_reserve), 1u);
      EXPECT_EQ(c.trims_without_reserve, 2u);
    } else {
      EXPECT_EQ(err.count(no_reserve), 0u);
    }
  }
}

// Prefetched blocks that readers hold are named by the index again and again; a batch in which
// nothing drops must end the phase instead of asking for the same batch forever.
TEST(Trim, APrefetchedBatchInWhichNothingDropsEndsThePhase) {
  Drive d;
  Cache& c = d.open();
  std::vector<Hash> leased;
  for (uint32_t i = 0; i < 4; ++i) {
    resident_block(d, numbered(i), 100, -1 - static_cast<int64_t>(i));
    leased.push_back(numbered(i));
  }
  ASSERT_TRUE(c.resync_resident().ok());
  c.lease(leased);
  CacheResult<void> outcome;
  must_return([&] {
    std::lock_guard<std::mutex> hold(c.mu);
    outcome = c.trim_to_as(kMax);
  });
  ASSERT_TRUE(outcome.ok()) << outcome.error().text();
  for (const Hash& h : leased) {
    EXPECT_TRUE(d.resident_in_index(h));
    EXPECT_TRUE(has_file(d, h));
  }
  EXPECT_EQ(c.speculative_dropped, 0u);

  // Over its target with only those blocks: a lap finds nothing, and the prefetched blocks it then
  // tries do not drop either, so the trim ends there and says nothing is evictable, instead of
  // walking laps under the lock until its bound.
  testing::StderrCapture err;
  must_return([&] {
    std::lock_guard<std::mutex> hold(c.mu);
    outcome = c.trim_to_as(100);
  });
  ASSERT_TRUE(outcome.ok()) << outcome.error().text();
  EXPECT_EQ(c.nothing_evictable_warnings, 1u);
  EXPECT_EQ(err.count("it reached its bound"), 0u);
  for (const Hash& h : leased) EXPECT_TRUE(has_file(d, h));
}

TEST(Drop, OnlyWhatTheIndexLetsGoAndNoReadersHold) {
  struct Case {
    const char* what;
    BlockIs is;
    bool leased;
    bool disk_away;  // and the block's file is not in this Mac's store
    bool dropped;
  };
  const Case cases[] = {
      {"a clean block", BlockIs::Clean, false, false, true},
      {"a located block of a plain file", BlockIs::Located, false, false, true},
      {"an unsent block", BlockIs::Unsent, false, false, false},
      {"a block of a file kept offline", BlockIs::Pinned, false, false, false},
      {"a clean block a reader holds", BlockIs::Clean, true, false, false},
      {"a clean block only on the storage disk, which is away", BlockIs::Clean, false, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Drive d;
    Cache& c = d.open();
    Hash h = numbered(1);
    resident_block(d, h, 500, 7, k.is, /*with_file=*/!k.disk_away);
    ASSERT_TRUE(c.resync_resident().ok());
    c.stores.disk_away = k.disk_away;
    c.hot.put(h, Bytes(500, 1));
    if (k.leased) c.lease({h});
    auto dropped = c.drop_object(h, 500);
    ASSERT_TRUE(dropped.ok()) << dropped.error().text();
    EXPECT_EQ(*dropped, k.dropped);
    EXPECT_EQ(has_file(d, h), !k.dropped && !k.disk_away);
    EXPECT_EQ(d.resident_in_index(h), !k.dropped);
    EXPECT_EQ(c.hot.contains(h), !k.dropped);
    EXPECT_EQ(c.resident, k.dropped ? 0u : 500u);
  }
}

TEST(Trim, WithTheStorageDiskAwayOnlyTheFallbackQueueIsTrimmed) {
  struct Case {
    const char* what;
    uint64_t limit;
    bool counted_goes;  // the queue's last entry, also an ordinary cached block
  };
  const Case cases[] = {
      {"the queue fits before its last entry comes up", 150, false},
      {"the whole queue is over the limit", 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Drive d;
    Cache& c = d.open();
    Hash loose = numbered(1), owed = numbered(2), counted = numbered(3), cached = numbered(4);
    // A fallback block the index does not know: only the reader wanted it.
    {
      std::string tmp = c.stores.mac.tmp(loose);
      auto fd = c.stores.mac.open_tmp(tmp);
      ASSERT_TRUE(fd.ok()) << fd.error().text;
      ASSERT_TRUE(platform::write_all(fd->get(), std::string(100, 'x'), tmp).ok());
      ASSERT_TRUE(c.stores.mac.place(tmp, loose, false).ok());
    }
    resident_block(d, owed, 100, 1, BlockIs::Unsent);
    resident_block(d, counted, 100, 2);
    resident_block(d, cached, 100, 3);
    ASSERT_TRUE(c.resync_resident().ok());
    c.stores.disk_away = true;
    c.fallback = {FallbackEntry{loose, 100, false}, FallbackEntry{owed, 100, false},
                  FallbackEntry{counted, 100, true}};
    c.fallback_bytes = 300;
    c.limit = k.limit;
    c.pins_counted = true;
    const char* away = "pelkos-core: cache: this drive's storage disk is not attached or cannot be written, so "
                       "nothing kept on it is evicted until it is back";
    testing::StderrCapture err;
    ASSERT_TRUE(c.trim().ok());
    ASSERT_TRUE(c.trim().ok());
    EXPECT_EQ(err.count(away), 1u);
    EXPECT_FALSE(has_file(d, loose));
    EXPECT_TRUE(has_file(d, owed)) << "the index still needs it";
    EXPECT_EQ(has_file(d, counted), !k.counted_goes);
    EXPECT_EQ(d.resident_in_index(counted), !k.counted_goes);
    EXPECT_TRUE(has_file(d, cached)) << "the least recently used order is not trimmed";
    EXPECT_EQ(c.fallback.size(), k.counted_goes ? 0u : 1u);
    EXPECT_EQ(c.fallback_bytes, k.counted_goes ? 0u : 100u);
    EXPECT_EQ(c.resident, k.counted_goes ? 200u : 300u);
  }
}

TEST(Trim, MakeRoomEvictsOnlyWhenEvictionCoversTheShortfall) {
  struct Case {
    const char* what;
    uint64_t need;
    uint32_t evicted;  // of four 100-byte clean blocks, oldest first
  };
  // The volume has 100 bytes free and no floor; one unsent block of 100 bytes cannot go.
  const Case cases[] = {
      {"nothing missing", 100, 0},
      {"150 missing: the two oldest go", 250, 2},
      {"more missing than eviction can give", 550, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Drive d;
    Cache& c = d.open();
    for (uint32_t i = 0; i < 4; ++i) resident_block(d, numbered(i), 100, i + 1);
    resident_block(d, numbered(9), 100, 9, BlockIs::Unsent);
    ASSERT_TRUE(c.resync_resident().ok());
    c.set_unreclaimable(100);
    stores::Store store = c.stores.mac;
    store.space = std::make_shared<Space>([](const std::string&) { return std::optional<uint64_t>(100); });
    store.floor = 0;
    ASSERT_TRUE(c.make_room(store, k.need).ok());
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(has_file(d, numbered(i)), i >= k.evicted) << i;
    EXPECT_TRUE(has_file(d, numbered(9)));
    EXPECT_EQ(c.resident, 500u - 100u * k.evicted);
  }
}

}  // namespace
}  // namespace pelk::cache
