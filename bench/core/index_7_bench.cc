// Asking the index for the next objects to ship: dirty_objects(4096) on a drive of 1,000,000
// objects of which 10,000 are dirty (target 20 ms or less). The upload worker asks this in every
// pass, the compaction worker with a limit of 1 before each pass.
#include <benchmark/benchmark.h>


#include "daemon/core/index/index.h"
#include "bench/core/filled_index.h"

namespace {

using pelk::index::Index;

// 900 files of 100 MiB with 1,000 blocks each, 10,000 files of 1 MiB with 10 blocks each; every
// hundredth object is dirty, in both kinds of file.
const std::string& populated_index() {
  return pelk::bench::filled_index(
      "pelk-index-7-bench",
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
      "INSERT INTO objects (hash, len, resident, dirty_seq) "
      "SELECT CAST(printf('%032x', i) AS BLOB), 65536, 1, CASE WHEN i % 100 = 0 THEN 1 + i / 1000 END FROM n;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 900) "
      "INSERT INTO files (id, parent, name, size) SELECT i, 0, 'big ' || i, 104857600 FROM n;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
      "INSERT INTO files (id, parent, name, size) SELECT 1000 + i, 0, 'small ' || i, 1048576 FROM n;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
      "INSERT INTO blocks (file_id, idx, byte_offset, hash) "
      "SELECT CASE WHEN i <= 900000 THEN 1 + (i - 1) / 1000 ELSE 1000 + 1 + (i - 900001) / 10 END, "
      "       CASE WHEN i <= 900000 THEN (i - 1) % 1000 ELSE (i - 900001) % 10 END, 0, "
      "       CAST(printf('%032x', i) AS BLOB) FROM n;");
}

void BM_DirtyObjects(benchmark::State& state) {
  auto ix = Index::open(populated_index());
  if (!ix) {
    state.SkipWithError(ix.error().display().c_str());
    return;
  }
  auto limit = static_cast<uint32_t>(state.range(0));
  size_t got = 0;
  for (auto _ : state) {
    auto rows = ix->dirty_objects(limit);
    if (!rows) {
      state.SkipWithError(rows.error().display().c_str());
      return;
    }
    got = rows->size();
  }
  state.counters["rows"] = static_cast<double>(got);
}
BENCHMARK(BM_DirtyObjects)->Arg(4096)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
