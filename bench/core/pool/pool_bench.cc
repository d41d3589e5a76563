// Sequential reads through the fetch pool and a real drive cache, the object store held in memory
// with an added first-byte latency: the cold read rate, and how much of a long read the read-ahead
// serves from the hot set or the disk.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "daemon/core/cache/cache.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/fetch/pool/cache_drive.h"
#include "daemon/core/fetch/pool/memory_drive.h"
#include "daemon/core/fetch/pool/pool.h"
#include "platform/crypto.h"
#include "testing/temp_dir.h"

namespace pelk::pool {
namespace {

using Steady = std::chrono::steady_clock;
// Reads and blocks share this size, so each read in read_through starts on a block boundary and
// covers exactly one block.
constexpr uint32_t kBlock = 1'048'576;

// Counts the blocks a read could not have from the hot set or this Mac's disk.
class CountingDrive : public CacheDrive {
 public:
  using CacheDrive::CacheDrive;
  Result<Looked, std::string> look_up(const BlockRow& row) override {
    auto r = CacheDrive::look_up(row);
    // The flag is only ever raised here, never cleared, so one miss marks the whole read. Clearing
    // it before the next read is up to read_through.
    if (r.ok() && !r.value().hot && !r.value().have) fetched = true;
    return r;
  }
  Result<std::optional<Bytes>, std::string> load(const BlockRow& row, bool have) override {
    auto r = CacheDrive::load(row, have);
    // A block that was listed as on disk but comes back empty also counts as a miss. With `have`
    // false nothing is added, since look_up has its own test for that case.
    if (have && r.ok() && !r.value()) fetched = true;
    return r;
  }
  bool fetched = false;  // the bench reads on one thread
};

// Members are destroyed in reverse order, so the temporary directory is declared first in order to
// go last, after the pool, drive and cache that work on it.
struct Setup {
  pelk::testing::TempDir dir{"pelk-pool-bench"};
  cipher::Key key{};
  std::shared_ptr<cache::Cache> cache;
  std::shared_ptr<testing::MemoryBackend> backend = std::make_shared<testing::MemoryBackend>();
  std::shared_ptr<CountingDrive> drive;
  std::shared_ptr<Pool> pool;

  // One file of `blocks` blocks of 1 MiB in one object, none here, every GET `latency` late.
  Setup(uint32_t blocks, std::chrono::milliseconds latency) {
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i * 7 + 1);
    // read_through builds its prefetcher for the same 4 GiB. Change both together, or the reserve
    // set below no longer fits the prefetcher's configuration.
    const uint64_t limit = 4ull << 30;
    auto opened = cache::Cache::open(dir.path(), limit, key);
    if (!opened.ok()) std::abort();
    cache = std::shared_ptr<cache::Cache>(std::move(opened).value());
    index::Index& idx = cache->index;
    auto exec = [&](const std::string& q) {
      if (!idx.conn().exec(q).ok()) std::abort();
    };
    // One transaction holds all the rows, 3 per block plus the file, so 1,024 blocks make 3,073
    // inserts and a single commit.
    exec("BEGIN");
    // The product is widened to 64 bits, as 4,096 blocks of 1 MiB would wrap a 32-bit one to 0.
    exec("INSERT INTO files (id, parent, name, dir, size) VALUES (1, 0, 'movie.mov', 0, " +
         std::to_string(uint64_t{blocks} * kBlock) + ")");
    cipher::Cipher cipher(key);
    std::vector<std::pair<Hash, Bytes>> sealed;
    // State of a xorshift generator. It must not start at 0, which the shifts and xors would keep
    // at 0, and it carries on from block to block so that contents, and with them the hashes,
    // differ.
    uint64_t x = 0x9e3779b97f4a7c15ull;
    for (uint32_t i = 0; i < blocks; ++i) {
      Bytes plain(kBlock);
      for (auto& c : plain) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<uint8_t>(x);
      }
      const Hash h = cipher::block_hash(plain);
      Bytes s = cipher.seal(h, plain).value();
      const std::string blob = "x'" + platform::to_hex(h) + "'";
      exec("INSERT INTO objects (hash, len, resident, last_used) VALUES (" + blob + ", " + std::to_string(kBlock) +
           ", 0, 0)");
      exec("INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (1, " + std::to_string(i) + ", " +
           std::to_string(uint64_t{i} * kBlock) + ", " + blob + ")");
      // The offset is the index times this block's sealed length, which is right only while all
      // sealed lengths are equal; blocks of mixed sizes would need a running sum. The length has
      // to be read before `s` is moved away below.
      exec("INSERT INTO locations (hash, okey, offset, sealed_len) VALUES (" + blob + ", 'pack', " +
           std::to_string(uint64_t{i} * s.size()) + ", " + std::to_string(s.size()) + ")");
      sealed.emplace_back(h, std::move(s));
    }
    exec("COMMIT");
    backend->put_sealed("pack", sealed);
    // The latency is captured by value because the backend keeps using the callback after this
    // constructor has returned.
    backend->behave([latency](uint64_t, const testing::MemoryBackend::Get&) {
      return testing::Behaviour{.first_byte = latency};
    });
    {
      std::lock_guard lock(cache->mu);
      cache->set_readahead_reserve(prefetch::PrefetchConfig::for_cache(limit).readahead_reserve());
    }
    drive = std::make_shared<CountingDrive>(cache);
    pool = Pool::with_config(drive, backend, 32, 2, opening::OpeningConfig{}).value();
  }
  // A destructor's body runs before its members go, so the backend is released while the pool
  // still exists.
  ~Setup() { backend->release(); }
};

// The two counts cover only reads at or past the warm-up offset, while seconds and bytes cover the
// whole file.
struct Figures {
  double seconds = 0;
  uint64_t bytes = 0;
  uint64_t reads_after = 0, local_after = 0;
};

// Reads the whole file in 1 MiB reads, in order, as a player does.
Figures read_through(Setup& s, uint32_t blocks, uint64_t warm_up) {
  LockedPrefetcher prefetcher(prefetch::PrefetchConfig::for_cache(4ull << 30));
  Figures f;
  const auto t0 = Steady::now();
  for (uint32_t i = 0; i < blocks; ++i) {
    const uint64_t at = uint64_t{i} * kBlock;
    // Has to come before the read: a flag left over from an earlier miss would make every later
    // read look fetched.
    s.drive->fetched = false;
    auto got = s.pool->read_pinned(prefetcher, 1, at, at + kBlock, false, 0);
    if (!got.ok() || !std::holds_alternative<Bytes>(got.value())) {
      std::fprintf(stderr, "read at %llu failed: %s\n", static_cast<unsigned long long>(at),
                   got.ok() ? "replaced" : got.error().c_str());
      std::abort();
    }
    f.bytes += std::get<Bytes>(got.value()).size();
    // With a warm-up of 32 MiB, blocks 0 to 31 are left out and block 32 is the first counted,
    // which leaves 992 of 1,024 reads.
    if (at >= warm_up) {
      ++f.reads_after;
      if (!s.drive->fetched) ++f.local_after;
    }
  }
  f.seconds = std::chrono::duration<double>(Steady::now() - t0).count();
  return f;
}

void BM_ColdSequential256MiB(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Setup s(256, std::chrono::milliseconds(50));
    state.ResumeTiming();
    const Figures f = read_through(s, 256, 0);
    // MB here means 1,000,000 bytes, so the file is 268.4 MB. Fetching its 256 blocks strictly one
    // after another would spend 12.8 s on first-byte waits alone, about 21 MB/s at best; anything
    // above that comes from overlapping or joined fetches.
    const double mbps = static_cast<double>(f.bytes) / 1e6 / f.seconds;
    state.counters["MB_per_s"] = mbps;
    std::printf("cold sequential read of 256 MiB, 50 ms first byte: %.1f MB/s (%.2f s)\n", mbps, f.seconds);
  }
}
BENCHMARK(BM_ColdSequential256MiB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sequential1GiBReadAhead(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Setup s(1024, std::chrono::milliseconds(40));
    state.ResumeTiming();
    const Figures f = read_through(s, 1024, 32ull << 20);
    // The warm-up must stay shorter than the file, or reads_after is 0 and the share is not a
    // number. One fetched read among the 992 gives 99.9%.
    const double share = 100.0 * static_cast<double>(f.local_after) / static_cast<double>(f.reads_after);
    state.counters["local_pct"] = share;
    state.counters["MB_per_s"] = static_cast<double>(f.bytes) / 1e6 / f.seconds;
    std::printf("sequential read of 1 GiB, 40 ms first byte: %.1f%% of reads after the first 32 MiB served from the "
                "hot set or disk, %.1f MB/s\n",
                share, static_cast<double>(f.bytes) / 1e6 / f.seconds);
  }
}
BENCHMARK(BM_Sequential1GiBReadAhead)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pelk::pool
