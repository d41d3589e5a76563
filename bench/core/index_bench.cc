// Opening a current drive index (the daemon opens one per worker, job and mover; target 20 ms or
// less), and a writer's turn with the commit path's 10 ms budget while 8 threads write at once.
#include <benchmark/benchmark.h>

#include <atomic>

#include "daemon/core/index/index.h"
#include "daemon/core/index/turns.h"
#include "bench/core/filled_index.h"

namespace {

using pelk::index::Index;

// A drive index with a realistic small tree: 200 folders of 50 files each.
const std::string& populated_index() {
  return pelk::bench::filled_index(
      "pelk-index-bench",
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
      "INSERT INTO files (id, parent, name, dir, size) SELECT i, 0, 'folder ' || i, 1, 0 FROM n;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
      "INSERT INTO files (id, parent, name, size) SELECT 1000 + i, 1 + i % 200, 'Clip ' || i || '.mov', i FROM n;");
}

void BM_OpenCurrentIndex(benchmark::State& state) {
  const std::string& path = populated_index();
  for (auto _ : state) {
    auto ix = Index::open(path);
    if (!ix) {
      state.SkipWithError(ix.error().display().c_str());
      break;
    }
    benchmark::DoNotOptimize(ix->conn().raw());
  }
  state.counters["target_ms"] = 20;
}
BENCHMARK(BM_OpenCurrentIndex)->Unit(benchmark::kMillisecond);

std::atomic<int64_t> gave_up{0};

void BM_WriterTurnShortBudget(benchmark::State& state) {
  const std::string& path = populated_index();
  auto ix = Index::open(path);
  if (!ix) {
    state.SkipWithError(ix.error().display().c_str());
    return;
  }
  if (state.thread_index() == 0) gave_up = 0;
  int64_t id = 1001 + state.thread_index();
  int64_t mine = 0;
  for (auto _ : state) {
    auto r = pelk::index::with_write_wait(pelk::index::kShortWriteBudget, [&] {
      return ix->transaction([&](pelk::sql::Conn& c) -> pelk::index::IndexResult<void> {
        PELK_TRY(c.run("UPDATE files SET size = size + 1, mtime = ?2 WHERE id = ?1", id, pelk::index::now_millis()));
        return {};
      });
    });
    if (!r) ++mine;
  }
  gave_up += mine;
  state.counters["gave_up"] = benchmark::Counter(static_cast<double>(mine), benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_WriterTurnShortBudget)->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
