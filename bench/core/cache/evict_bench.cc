// Clearing a cache of 50,000 blocks while a hot reader runs: the clear evicts in chunks off the
// cache lock and removes the files on its unlinker thread, while the reader takes the cache lock for
// every read of its leased hot blocks. Prints how long the clear took, the longest time the reader
// waited for the cache lock (the longest hold it met; target under 50 ms) and the reader's p99
// read time (target under 10 ms).
#include <benchmark/benchmark.h>
#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "daemon/core/cache/cache.h"
#include "daemon/core/cache/evict.h"
#include "platform/files.h"
#include "testing/temp_dir.h"

namespace {

using pelk::cache::Cache;
using pelk::cache::Hash;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kBlocks = 50000;
constexpr uint32_t kBlockBytes = 256;
constexpr uint32_t kHot = 32;

Hash numbered(uint32_t n) {
  Hash h{};
  h[0] = 0xB1;
  for (int i = 0; i < 4; ++i) h[28 + i] = static_cast<uint8_t>(n >> (24 - 8 * i));
  return h;
}

bool exec(Cache& c, const std::string& q, benchmark::State& state) {
  auto r = c.index.conn().exec(q);
  if (!r) state.SkipWithError(r.error().message.c_str());
  return r.ok();
}

// The index rows of every block (oldest first) and a file of each in this Mac's store.
bool fill(Cache& c, benchmark::State& state) {
  if (!exec(c, "BEGIN", state)) return false;
  for (uint32_t n = 0; n < kBlocks + kHot; ++n) {
    auto r = c.index.conn().run("INSERT INTO objects (hash, len, resident, last_used) VALUES (?1, ?2, 1, ?3)",
                                pelk::sql::Blob{numbered(n)}, kBlockBytes, static_cast<int64_t>(n) + 1);
    if (!r) {
      state.SkipWithError(r.error().message.c_str());
      return false;
    }
  }
  if (!exec(c, "COMMIT", state)) return false;
  std::string bytes(kBlockBytes, 'c');
  for (uint32_t n = 0; n < kBlocks + kHot; ++n) {
    std::string tmp = c.stores.mac.tmp(numbered(n));
    auto fd = pelk::platform::open_file(tmp, O_WRONLY | O_CREAT | O_TRUNC);
    if (!fd || !pelk::platform::write_all(fd->get(), bytes, tmp).ok() ||
        !c.stores.mac.place(tmp, numbered(n), false).ok()) {
      state.SkipWithError("could not write a block file");
      return false;
    }
  }
  return c.resync_resident().ok();
}

uint64_t percentile(std::vector<int64_t>& v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t at = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
  return static_cast<uint64_t>(v[at]);
}

void BM_Clear50kBlocksBesideAHotReader(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    pelk::testing::TempDir dir("cache-evict-bench");
    auto opened = Cache::open(dir.path(), 1ull << 40, pelk::cache::Key{});
    if (!opened) {
      state.SkipWithError(opened.error().text().c_str());
      return;
    }
    Cache& c = **opened;
    if (!fill(c, state)) return;
    std::vector<Hash> hot;
    for (uint32_t n = kBlocks; n < kBlocks + kHot; ++n) {
      hot.push_back(numbered(n));
      c.hot.put(numbered(n), pelk::cache::Bytes(kBlockBytes, 'h'));
    }
    c.lease(hot);
    auto second = pelk::index::Index::open(pelk::platform::join(dir.path(), "index.sqlite"));
    if (!second) {
      state.SkipWithError(second.error().display().c_str());
      return;
    }

    std::atomic<bool> stop{false};
    std::vector<int64_t> reads;     // nanoseconds per read, the lock wait included
    std::vector<int64_t> waits;     // nanoseconds waited for the lock
    reads.reserve(1 << 22);
    waits.reserve(1 << 22);
    uint64_t misses = 0;
    std::thread reader([&] {
      size_t i = 0;
      while (!stop.load(std::memory_order_relaxed)) {
        auto asked = Clock::now();
        std::unique_lock<std::mutex> hold(c.mu);
        auto got = Clock::now();
        pelk::cache::Plain p = c.hot_get(hot[i++ % hot.size()]);
        hold.unlock();
        auto done = Clock::now();
        if (!p) ++misses;
        reads.push_back((done - asked).count());
        waits.push_back((got - asked).count());
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    });

    state.ResumeTiming();
    auto started = Clock::now();
    auto report = pelk::cache::clear_unlocked_counting(c, *second, nullptr);
    auto took = Clock::now() - started;
    state.PauseTiming();
    stop = true;
    reader.join();
    if (!report) {
      state.SkipWithError(report.error().text().c_str());
      return;
    }
    int64_t longest_wait = waits.empty() ? 0 : *std::max_element(waits.begin(), waits.end());
    uint64_t p99 = percentile(reads, 0.99);
    std::printf("cache clear: %llu blocks (%llu bytes) in %.1f ms; %zu hot reads beside it, %llu missed\n",
                static_cast<unsigned long long>(report->blocks), static_cast<unsigned long long>(report->bytes),
                std::chrono::duration<double, std::milli>(took).count(), reads.size(),
                static_cast<unsigned long long>(misses));
    std::printf("longest cache-lock hold the reader met: %.2f ms (target < 50 ms)\n", longest_wait / 1e6);
    std::printf("hot reader p99: %.3f ms (target < 10 ms)\n", static_cast<double>(p99) / 1e6);
    state.counters["blocks"] = static_cast<double>(report->blocks);
    state.counters["longest_hold_ms"] = longest_wait / 1e6;
    state.counters["reader_p99_ms"] = static_cast<double>(p99) / 1e6;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Clear50kBlocksBesideAHotReader)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
