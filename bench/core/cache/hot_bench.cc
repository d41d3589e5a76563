// Hot-set reads of 64 MiB ranges on one thread: each block is taken from the hot set under the
// cache lock (recording its recency touch) and copied into the reader's buffer. Every 256 hits
// hand their touches to the drain thread, which writes them into the index meanwhile. Prints the
// read rate and the p50/p99 of one hit (lock, lookup, touch).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "daemon/core/cache/cache.h"
#include "daemon/core/sealing/cipher/derive.h"
#include "testing/temp_dir.h"

namespace {

using pelk::cache::Cache;
using pelk::cache::Hash;

constexpr size_t kBlock = 1 << 20;
constexpr size_t kBlocks = 128;        // two ranges' worth, so reads alternate between them
constexpr size_t kRangeBlocks = 64;    // 64 MiB per read

struct Fixture {
  pelk::testing::TempDir dir{"bench-hot"};
  std::unique_ptr<Cache> cache;
  std::vector<Hash> hashes;

  Fixture() {
    pelk::cipher::Key key{};
    key[0] = 1;
    auto opened = Cache::open(dir.path(), 1ull << 40, key);
    if (!opened) throw std::runtime_error(opened.error().text());
    cache = std::move(opened).value();
    for (size_t i = 0; i < kBlocks; ++i) {
      pelk::platform::Bytes plain(kBlock, static_cast<uint8_t>(i));
      std::memcpy(plain.data(), &i, sizeof i);
      Hash h = pelk::cipher::block_hash(plain);
      hashes.push_back(h);
      // An object row, so that the drain's touches write real stamps.
      auto row = cache->index.conn().exec("INSERT INTO objects (hash, len, resident, last_used) VALUES (x'" +
                                          pelk::platform::to_hex(h) + "', " + std::to_string(kBlock) + ", 1, 0)");
      if (!row) throw std::runtime_error(row.error().message);
      cache->hot.put(h, std::move(plain));
    }
  }
};

void BM_HotRangeReads(benchmark::State& state) {
  static Fixture f;
  std::vector<uint8_t> out(kRangeBlocks * kBlock);
  std::vector<double> hit_us;
  hit_us.reserve(1 << 20);
  size_t range = 0;
  uint64_t handed_off = 0;
  for (auto _ : state) {
    size_t first = (range++ % 2) * kRangeBlocks;
    for (size_t i = 0; i < kRangeBlocks; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      pelk::cache::Plain p;
      {
        std::lock_guard<std::mutex> hold(f.cache->mu);
        size_t before = f.cache->touches.size();
        p = f.cache->hot_get(f.hashes[first + i]);
        handed_off += f.cache->touches.size() < before;
      }
      auto t1 = std::chrono::steady_clock::now();
      hit_us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
      if (!p) {
        state.SkipWithError("hot set miss");
        return;
      }
      std::memcpy(out.data() + i * kBlock, p->data(), p->size());
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRangeBlocks * kBlock));
  std::sort(hit_us.begin(), hit_us.end());
  auto pct = [&](double q) { return hit_us.empty() ? 0.0 : hit_us[static_cast<size_t>(q * (hit_us.size() - 1))]; };
  state.counters["hit_p50_us"] = pct(0.50);
  state.counters["hit_p99_us"] = pct(0.99);
  state.counters["hit_max_us"] = hit_us.empty() ? 0.0 : hit_us.back();
  state.counters["hand_offs"] = static_cast<double>(handed_off);
  state.counters["touches_dropped"] = static_cast<double>(f.cache->outbox->dropped.load());
}
BENCHMARK(BM_HotRangeReads)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
