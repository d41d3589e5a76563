// Hot-set reads of 64 MiB ranges on one thread, while the touch drain writes recency stamps.
#include <benchmark/benchmark.h>

static void BM_HotSetPlaceholder(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
}
BENCHMARK(BM_HotSetPlaceholder);
