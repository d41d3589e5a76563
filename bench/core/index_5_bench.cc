// Namespace work the daemon does on every request: the search palette's first 12 hits over 500,000
// names (target 50 ms or less), listing a folder of 5,000 children whole (target 20 ms or less),
// and cloning a tree of 10,000 files with two blocks each (target 2 s or less).
#include <benchmark/benchmark.h>

#include <string>

#include "daemon/core/index/index.h"
#include "bench/core/filled_index.h"

namespace {

using pelk::index::Index;

// 500,000 names in 1,000 folders, plus one folder of 5,000 children and one tree of 10,000 files
// (100 folders of 100) whose files hold two blocks each.
const std::string& populated_index() {
  // The ids are fixed, so the ranges must stay apart: day folders 1 to 1000, their names 10001 to
  // 510000, the wide folder 600000 with children up to 605000, the tree 700000 with subfolders up
  // to 700100, and its files 710001 to 720000. For i = 7 the second statement makes file 10007,
  // 'IMG_7.mov', in folder 8. Every tree file maps the same two objects, at offsets 0 and 100,
  // which matches its size of 200.
  return pelk::bench::filled_index(
      "pelk-index5-bench",
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
      "INSERT INTO files (id, parent, name, dir, size) SELECT i, 0, 'day ' || i, 1, 0 FROM n;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500000) "
      "INSERT INTO files (id, parent, name, size) SELECT 10000 + i, 1 + i % 1000, "
      "'IMG_' || i || CASE WHEN i % 7 = 0 THEN '.mov' ELSE '.heic' END, i FROM n;"
      "INSERT INTO files (id, parent, name, dir, size) VALUES (600000, 0, 'wide', 1, 0);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
      "INSERT INTO files (id, parent, name, size) SELECT 600000 + i, 600000, 'child ' || i, i FROM n;"
      "INSERT INTO files (id, parent, name, dir, size) VALUES (700000, 0, 'tree', 1, 0);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
      "INSERT INTO files (id, parent, name, dir, size) SELECT 700000 + i, 700000, 'sub ' || i, 1, 0 FROM n;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
      "INSERT INTO files (id, parent, name, size) SELECT 710000 + i, 700001 + i % 100, 'f ' || i, 200 FROM n;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2) "
      "INSERT INTO objects (hash, len) SELECT zeroblob(31) || char(i), 100 FROM n;"
      "INSERT INTO blocks (file_id, idx, byte_offset, hash) SELECT f.id, k.i - 1, (k.i - 1) * 100, "
      "  zeroblob(31) || char(k.i) FROM files f, (SELECT 1 AS i UNION ALL SELECT 2) k "
      "  WHERE f.id > 710000 AND f.id <= 720000;");
}

void BM_SearchFirst12Of500kNames(benchmark::State& state) {
  // Whichever benchmark runs first pays for the filling here, before its timed loop starts.
  auto ix = Index::open(populated_index());
  if (!ix) return state.SkipWithError(ix.error().display().c_str());
  // The queries take turns, so the reported time is a mean over all three. '.mov' occurs in 71,428
  // names, while 'img 99' occurs in none as written, since the names have capitals and an
  // underscore.
  const char* queries[] = {"IMG_12", ".mov", "img 99"};
  size_t q = 0;
  for (auto _ : state) {
    auto hits = ix->search(queries[q++ % 3], 0, 0, 13);
    if (!hits) return state.SkipWithError(hits.error().display().c_str());
    benchmark::DoNotOptimize(hits->size());
  }
}
BENCHMARK(BM_SearchFirst12Of500kNames)->Unit(benchmark::kMillisecond);

void BM_ListFolderOf5000(benchmark::State& state) {
  auto ix = Index::open(populated_index());
  if (!ix) return state.SkipWithError(ix.error().display().c_str());
  for (auto _ : state) {
    auto page = ix->children_page(600000, "", UINT64_MAX);
    // A failed filling is only printed, so this count check keeps a partly filled folder from
    // passing as a fast listing.
    if (!page || page->size() != 5000) return state.SkipWithError("listing failed");
    benchmark::DoNotOptimize(page->data());
  }
}
BENCHMARK(BM_ListFolderOf5000)->Unit(benchmark::kMillisecond);

void BM_CloneTreeOf10000Files(benchmark::State& state) {
  auto ix = Index::open(populated_index());
  if (!ix) return state.SkipWithError(ix.error().display().c_str());
  int n = 0;
  for (auto _ : state) {
    // Earlier copies stay in the index, so each pass needs a new name beside them.
    auto made = ix->clone_node(700000, 0, "tree copy " + std::to_string(n++));
    if (!made || !made->has_value()) return state.SkipWithError("clone failed");
  }
}
// Each pass adds another copy of the tree, so the fixed count bounds how far the shared index
// grows. Benchmarks run in the order they are registered unless told otherwise, so being last
// keeps the copies out of the search and listing figures.
BENCHMARK(BM_CloneTreeOf10000Files)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
