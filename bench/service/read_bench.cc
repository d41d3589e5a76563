// Reading files through the daemon's read path (operation 4 through the dispatcher) on a drive
// opened as the daemon opens it, its 64 MiB file held on this Mac: 1 MiB ranges of a file already
// read (median and 99th percentile, targets 2 ms and 10 ms), and 8 MiB ranges from the cache's hot
// set of verified plaintext and from resident sealed blocks that are opened again on each read
// (targets 1 GB/s and 500 MB/s). Prints each figure beside its target.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "daemon/core/cache/cache.h"
#include "platform/clock.h"
#include "daemon/service/testing/served_drive.h"

namespace {

using namespace pelk;

constexpr uint64_t kFile = 64ull << 20;
constexpr uint64_t kMiB = 1ull << 20;

std::string content() {
  std::string out(kFile, '\0');
  std::mt19937_64 g(7);
  for (size_t i = 0; i + 8 <= out.size(); i += 8) {
    uint64_t v = g();
    std::memcpy(&out[i], &v, 8);
  }
  return out;
}

struct Drive {
  testing::ServedDrive served{std::nullopt, 1024};
  uint64_t id = 0;
  Drive() { id = static_cast<uint64_t>(served.commit("film", content())); }
  bool read(uint64_t offset, uint64_t length) {
    auto got = served.request(4, testing::u64s({id, offset, length}));
    return got.ok() && got->size() == length;
  }
};

double percentile(std::vector<double>& v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

void BM_CachedMiBRange(benchmark::State& state) {
  Drive d;
  if (!d.read(0, kFile)) return state.SkipWithError("the first read failed");
  std::mt19937_64 g(3);
  std::vector<double> ms;
  for (auto _ : state) {
    for (int i = 0; i < 2000; i++) {
      const uint64_t offset = (g() % (kFile / kMiB)) * kMiB;
      platform::Stopwatch watch;
      if (!d.read(offset, kMiB)) return state.SkipWithError("a read failed");
      ms.push_back(static_cast<double>(watch.nanos()) / 1e6);
    }
  }
  const double p50 = percentile(ms, 0.5), p99 = percentile(ms, 0.99);
  state.counters["p50_ms"] = p50;
  state.counters["p99_ms"] = p99;
  std::printf("cached 1 MiB range: p50 %.2f ms (target <= 2 ms), p99 %.2f ms (target <= 10 ms) over %zu reads\n", p50,
              p99, ms.size());
}

// Reads the file in 8 MiB ranges, `passes` times over, after one pass to settle; answers MB/s.
double eight_mib_ranges(Drive& d, int passes) {
  for (uint64_t off = 0; off < kFile; off += 8 * kMiB) {
    if (!d.read(off, 8 * kMiB)) return -1;
  }
  platform::Stopwatch watch;
  for (int p = 0; p < passes; p++) {
    for (uint64_t off = 0; off < kFile; off += 8 * kMiB) {
      if (!d.read(off, 8 * kMiB)) return -1;
    }
  }
  return static_cast<double>(kFile) * passes / (static_cast<double>(watch.nanos()) / 1e9) / 1e6;
}

void BM_EightMiBFromTheHotSet(benchmark::State& state) {
  Drive d;
  double mbs = 0;
  for (auto _ : state) mbs = eight_mib_ranges(d, 8);
  if (mbs < 0) return state.SkipWithError("a read failed");
  state.counters["MB_per_s"] = mbs;
  std::printf("8 MiB ranges from the hot set: %.0f MB/s (target >= 1000 MB/s)\n", mbs);
}

void BM_EightMiBFromSealedBlocks(benchmark::State& state) {
  Drive d;
  {
    std::lock_guard<std::mutex> hold(d.served.drive().cache->mu);
    d.served.drive().cache->set_hot_bytes(0);
  }
  double mbs = 0;
  for (auto _ : state) mbs = eight_mib_ranges(d, 4);
  if (mbs < 0) return state.SkipWithError("a read failed");
  state.counters["MB_per_s"] = mbs;
  std::printf("8 MiB ranges from resident sealed blocks: %.0f MB/s (target >= 500 MB/s)\n", mbs);
}

BENCHMARK(BM_CachedMiBRange)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EightMiBFromTheHotSet)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EightMiBFromSealedBlocks)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
