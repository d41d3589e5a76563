// The tree questions on a real drive through the dispatcher: operation 3 listing a folder of 5,000
// children whole (target 50 ms), and operation 2, one item's metadata (target 0.5 ms at the
// median). Each prints its median beside its target.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "daemon/service/testing/served_drive.h"
#include "platform/clock.h"

namespace {

using namespace pelk;

constexpr int kChildren = 5000;

// Sorts the caller's vector in place, so the samples lose their time order. It needs at least one
// sample; with an even count it returns the upper of the two middle values, so 30 samples give
// v[15], the 16th smallest.
double median(std::vector<double>& v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Folder {
  testing::ServedDrive drive;
  int64_t folder = 0;
  std::vector<int64_t> files;
  // The folder comes first because its id is the parent of each file. Building the fixture happens
  // before the timed loops, so the 5,000 creations stay out of the figures.
  Folder() {
    folder = drive.folder(0, "Big");
    for (int i = 0; i < kChildren; ++i) files.push_back(drive.file(folder, "clip-" + std::to_string(i) + ".mov"));
  }
};

void BM_ListFolderOf5000(benchmark::State& state) {
  Folder f;
  wire::Bytes body = testing::BodyOf{}.u64(static_cast<uint64_t>(f.folder));
  std::vector<double> ms;
  for (auto _ : state) {
    for (int i = 0; i < 30; ++i) {
      // A fresh stopwatch for each ask makes one sample one whole answer.
      platform::Stopwatch watch;
      auto r = f.drive.ask(3, body);
      if (!r.ok()) return state.SkipWithError("op 3 failed");
      ms.push_back(static_cast<double>(watch.nanos()) / 1e6);
    }
  }
  double p50 = median(ms);
  state.counters["p50_ms"] = p50;
  std::printf("op 3 of %d children: p50 %.2f ms (target <= 50 ms)\n", kChildren, p50);
}

void BM_Metadata(benchmark::State& state) {
  Folder f;
  std::vector<double> ms;
  for (auto _ : state) {
    for (int i = 0; i < 20000; ++i) {
      // The index wraps round the folder: i = 5000 asks for files[0] again, so 20,000 asks visit
      // each of the 5,000 files four times. The body is built before the stopwatch starts.
      wire::Bytes body = testing::BodyOf{}.u64(static_cast<uint64_t>(f.files[static_cast<size_t>(i) % f.files.size()]));
      platform::Stopwatch watch;
      auto r = f.drive.ask(2, body);
      if (!r.ok()) return state.SkipWithError("op 2 failed");
      ms.push_back(static_cast<double>(watch.nanos()) / 1e6);
    }
  }
  double p50 = median(ms);
  state.counters["p50_ms"] = p50;
  std::printf("op 2: p50 %.4f ms (target <= 0.5 ms)\n", p50);
}

BENCHMARK(BM_ListFolderOf5000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Metadata)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
