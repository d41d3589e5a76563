// The fetch pool over a real drive cache: a real index.sqlite, block stores and sealing, with the
// object store held in memory.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "daemon/core/cache/test_cache.h"
#include "daemon/core/fetch/pool/cache_drive.h"
#include "daemon/core/fetch/pool/index_block_map.h"
#include "daemon/core/fetch/pool/memory_drive.h"
#include "daemon/core/fetch/pool/pool.h"
#include "platform/buffer_shelf.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"

namespace pelk::pool {
namespace {

using namespace std::chrono_literals;
using cache::test::make_block;
using cache::test::TestBlock;
using testing::Behaviour;
using testing::MemoryBackend;

struct RealDrive {
  cache::test::Drive drive{"pelk-pool"};
  std::shared_ptr<cache::Cache> cache;
  std::shared_ptr<MemoryBackend> backend = std::make_shared<MemoryBackend>();
  std::shared_ptr<Pool> pool;
  LockedPrefetcher prefetcher{prefetch::PrefetchConfig{}};
  std::vector<TestBlock> blocks;
  std::vector<index::BlockRow> rows;

  RealDrive() {
    drive.open();
    cache = std::shared_ptr<cache::Cache>(std::move(drive.cache));
  }
  ~RealDrive() { backend->release(); }

  // File `id` of `n` blocks of `len` bytes, stored in one object.
  void add(int64_t id, uint32_t n, uint32_t len) {
    std::vector<TestBlock> made;
    for (uint32_t i = 0; i < n; ++i) made.push_back(make_block(static_cast<uint32_t>(id * 1000 + i), len, drive.key));
    drive.cache = std::unique_ptr<cache::Cache>(cache.get());
    rows = drive.add_file(id, made);
    (void)drive.cache.release();
    std::vector<std::pair<Hash, Bytes>> sealed;
    for (const TestBlock& b : made) sealed.emplace_back(b.hash, b.sealed);
    backend->put_sealed("pack-" + std::to_string(id), sealed);
    blocks = made;
  }
  void start() {
    auto made = Pool::with_config(std::make_shared<CacheDrive>(cache), backend, 8, 2, opening::OpeningConfig{});
    ASSERT_TRUE(made.ok());
    pool = std::move(made).value();
  }
  Bytes whole() const {
    Bytes out;
    for (const TestBlock& b : blocks) out.insert(out.end(), b.plain.begin(), b.plain.end());
    return out;
  }
  Result<Bytes, std::string> read(int64_t file, uint64_t start, uint64_t end) {
    auto f = std::async(std::launch::async, [=, this] { return pool->read_pinned(prefetcher, file, start, end, false, 0); });
    return testing::read_outcome(f, *backend, 60s);
  }
  bool resident(const Hash& h) {
    std::lock_guard lock(cache->mu);
    return cache::test::sql_int(cache->index, "SELECT resident FROM objects WHERE hash = " + cache::test::blob(h)) == 1;
  }
  bool on_disk(const Hash& h) {
    std::lock_guard lock(cache->mu);
    return cache->stores.here(h);
  }
};

TEST(PoolOverCache, ConcurrentReadersGetVerifiedBlocksKeptOnce) {
  RealDrive d;
  d.add(1, 8, 262144);
  d.backend->behave([](uint64_t, const MemoryBackend::Get&) { return Behaviour{.first_byte = 50ms}; });
  d.start();
  const Bytes want = d.whole();
  std::vector<std::thread> readers;
  std::atomic<int> right{0};
  for (int i = 0; i < 16; ++i)
    readers.emplace_back([&] {
      auto got = d.read(1, 0, want.size());
      if (got.ok() && got.value() == want) ++right;
    });
  for (auto& t : readers) t.join();
  EXPECT_EQ(right.load(), 16);
  for (const TestBlock& b : d.blocks) {
    EXPECT_TRUE(d.resident(b.hash));
    EXPECT_TRUE(d.on_disk(b.hash));
  }
  {
    std::lock_guard lock(d.cache->mu);
    EXPECT_TRUE(d.cache->leases.empty()) << "every pass gave its leases back";
  }
  // Read again: every block is served from the hot set or the disk, nothing is fetched.
  const size_t gets = d.backend->gets().size();
  auto again = d.read(1, 100, 300000);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again.value(), Bytes(want.begin() + 100, want.begin() + 300000));
  EXPECT_EQ(d.backend->gets().size(), gets);
}

// Large replies are written into memory an earlier reply gave back. Whether the range is fetched
// and assembled by the pool or copied out of the hot set, every byte of the reply is the file's,
// none left over from what that memory held before.
TEST(PoolOverCache, AReplyInReusedMemoryHoldsOnlyTheFilesBytes) {
  RealDrive d;
  d.add(9, 20, 262144);  // 5 MiB, so its replies come from the shelf
  d.start();
  const Bytes want = d.whole();
  const struct {
    const char* name;
    uint64_t start, end;
  } reads[] = {
      {"fetched, the whole file", 0, want.size()},
      {"from the hot set, the whole file", 0, want.size()},
      {"from the hot set, a range inside blocks at both ends", 1000, want.size() - 1000},
  };
  for (const auto& r : reads) {
    // Memory that held something else, given back as a written reply's is.
    platform::give_buffer(Bytes(want.size(), 0xA5));
    auto got = d.read(9, r.start, r.end);
    ASSERT_TRUE(got.ok()) << r.name << ": " << got.error();
    EXPECT_TRUE(got.value() == Bytes(want.begin() + static_cast<std::ptrdiff_t>(r.start),
                                     want.begin() + static_cast<std::ptrdiff_t>(r.end)))
        << r.name;
  }
}

// The read puts its block on the demand lane before it plans the file's opening and again before
// it waits; a fetch that failed in between has no waiter to tell, and the second request fetches
// afresh. So the GET is held until the reader waits on it, however the threads run.
TEST(PoolOverCache, TamperedBlockIsFetchedOnceMoreThenFailsItsReader) {
  RealDrive d;
  d.add(2, 1, 65536);
  d.backend->behave([](uint64_t, const MemoryBackend::Get&) { return Behaviour{.gated = true}; });
  // Replace the object with bytes that do not open under the key.
  Bytes bad = d.blocks[0].sealed;
  bad[40] ^= 1;
  d.backend->put_sealed("pack-2", {{d.blocks[0].hash, bad}});
  d.start();
  testing::hold_waits(*d.pool);
  pelk::testing::StderrCapture capture;
  auto reading = std::async(std::launch::async, [&] { return d.read(2, 0, 65536); });
  const Hash hash = d.blocks[0].hash;
  auto waited_on = [&] {
    std::lock_guard lock(d.pool->core().shared.mu);
    const Shared& s = d.pool->core().shared.state;
    auto in = s.inflight.find(hash);
    return in != s.inflight.end() && s.tickets.count(in->second) && s.tickets.at(in->second).waiters > 0;
  };
  (void)pelk::testing::eventually([&] { return waited_on(); });
  ASSERT_TRUE(waited_on()) << "the reader never waited on its block";
  d.backend->open_gate();
  auto got = reading.get();
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(d.backend->gets().size(), 2u) << "fetched once more after the first verification failure";
  EXPECT_EQ(capture.count("failed verification as it landed; fetching it once more"), 1u) << capture.text();
  EXPECT_EQ(capture.count("failed verification on a retry; "), 1u) << capture.text();
  EXPECT_FALSE(d.on_disk(d.blocks[0].hash));
}

TEST(PoolOverCache, ADemandReadFinishesWhileAnotherConnectionHoldsTheIndex) {
  RealDrive d;
  d.add(3, 4, 65536);
  const auto spec_rows = d.rows;
  const auto spec_blocks = d.blocks;
  d.add(4, 2, 65536);
  d.start();
  // Another connection takes the index's write lock, as a landing's install does.
  auto other = index::Index::open(platform::join(d.drive.root, "index.sqlite"));
  ASSERT_TRUE(other.ok());
  ASSERT_TRUE(other->conn().exec("BEGIN IMMEDIATE").ok());
  std::vector<BlockRow> plan;
  for (const auto& r : spec_rows) plan.push_back(r);
  {
    std::lock_guard lock(d.cache->mu);
    d.cache->set_readahead_reserve(64ull << 20);
  }
  ASSERT_EQ(d.pool->speculate(plan).size(), plan.size());
  // Let the read-ahead land and meet the busy index first.
  (void)pelk::testing::eventually([&] { return !d.backend->gets().empty(); });
  std::this_thread::sleep_for(100ms);
  const auto t0 = Clock::now();
  auto got = d.read(4, 0, 2 * 65536);
  const double took = std::chrono::duration<double>(Clock::now() - t0).count();
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got.value(), d.whole());
  std::printf("demand read beside a held index write lock: %.3f s\n", took);
  ASSERT_TRUE(other->conn().exec("COMMIT").ok());
  auto all_kept = [&] {
    return std::all_of(spec_blocks.begin(), spec_blocks.end(), [&](const TestBlock& b) { return d.resident(b.hash); });
  };
  for (int i = 0; i < 20000 && !all_kept(); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(all_kept()) << "the read-ahead held back by the busy index is kept once it lets go";
}

}  // namespace
}  // namespace pelk::pool
