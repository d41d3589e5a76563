// The justified rows of a folder of 10,000 clips and stills: laying them out at a settled width,
// rescaling those rows to a wider window (one step of a live resize), and both as the mosaic does
// on each pass. The goal for the pass is under 1 ms. A goal, not a gate.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/views/mosaic/model/mosaic_layout.h"

namespace {

namespace layout = pelk::app::views::MosaicLayout;

constexpr int kItems = 10'000;

// Landscape and portrait clips, 3:2 and 4:3 stills and the odd panorama, in listing order.
std::vector<double> aspectsOfAShoot() {
  const double shapes[] = {16.0 / 9, 1.5, 9.0 / 16, 4.0 / 3, 0.75, 1, 3.2, 16.0 / 9, 1.5, 2.0 / 3};
  std::vector<double> aspects;
  aspects.reserve(kItems);
  for (int i = 0; i < kItems; ++i) aspects.push_back(shapes[(i * 7) % 10]);
  return aspects;
}

void BM_Rows(benchmark::State& state) {
  const std::vector<double> aspects = aspectsOfAShoot();
  for (auto _ : state) benchmark::DoNotOptimize(layout::rows(aspects, 1500, 240, 4));
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_Rows)->Unit(benchmark::kMicrosecond);

void BM_Rejustify(benchmark::State& state) {
  const std::vector<layout::Row> laid = layout::rows(aspectsOfAShoot(), 1500, 240, 4);
  for (auto _ : state) benchmark::DoNotOptimize(layout::rejustify(laid, 1500, 1733, 4));
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_Rejustify)->Unit(benchmark::kMicrosecond);

void BM_RowsThenRejustify(benchmark::State& state) {
  const std::vector<double> aspects = aspectsOfAShoot();
  for (auto _ : state) benchmark::DoNotOptimize(layout::rejustify(layout::rows(aspects, 1500, 240, 4), 1500, 1733, 4));
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_RowsThenRejustify)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
