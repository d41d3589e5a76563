// Block maps and recency on a drive of 1,000,000 objects: the stamp and dirty-value queries must
// be answered from indexes (the program stops with a message when a plan walks the objects table),
// touching 10,000 blocks in one batch (target 50 ms or less), installing a 1 GiB file's map of
// 4,096 blocks in one transaction (target 100 ms or less), and an install in steps of 200,000
// blocks whose every step holds the write lock 150 ms or less while another thread's writer with a
// 10 ms budget keeps getting its turn.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/core/filled_index.h"
#include "daemon/core/index/blocks/object_tests.h"
#include "daemon/core/index/index.h"
#include "daemon/core/index/ship/dirty.h"
#include "daemon/core/index/turns.h"

namespace {

using pelk::index::Hash;
using pelk::index::Index;
using pelk::index::Install;

// 1,000,000 resident objects, 10,000 of them dirty, and one file the other writer of the install
// in steps records pin failures on.
// Stamps are distinct and unrelated to hash order (a permutation of the numbers), as content
// hashes are: blocks used together have near stamps and hashes spread over the whole table.
const std::string& populated_index() {
  return pelk::bench::filled_index(
      "pelk-index-6-bench",
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
      "INSERT INTO objects (hash, len, resident, last_used, dirty_seq) "
      "SELECT CAST(printf('%032x', i) AS BLOB), 262144, 1, (i * 7919) % 1000003, "
      "       CASE WHEN i % 100 = 0 THEN 1 + i / 1000 END FROM n;"
      "INSERT INTO files (id, parent, name, size) VALUES (1, 0, 'probed', 0);");
}

// A hash no object of the filled index has: tag 'b' and a running number.
Hash fresh_hash(uint64_t n) {
  Hash h{};
  h[0] = 'b';
  for (int i = 0; i < 8; ++i) h[31 - i] = static_cast<uint8_t>(n >> (8 * i));
  return h;
}

std::vector<pelk::chunk::Block> fresh_map(uint64_t first, uint64_t count, uint32_t len) {
  std::vector<pelk::chunk::Block> out;
  out.reserve(count);
  for (uint64_t i = 0; i < count; ++i) out.push_back(pelk::chunk::Block{fresh_hash(first + i), i * len, len});
  return out;
}

// The daemon's serving handle: no automatic checkpoints (a worker of its own runs them), so a
// write is not charged with copying the log back into the database.
pelk::index::IndexResult<Index> serving_handle() {
  auto ix = Index::open(populated_index());
  if (ix) {
    auto set = ix->set_autocheckpoint(0);
    if (!set) return pelk::Err(std::move(set).error());
  }
  return ix;
}

// Prints each plan; a step that scans a table (rather than searching an index) stops the program.
void check_plans(Index& ix) {
  const std::string statements[] = {
      std::string("SELECT ") + pelk::index::kNewestStamp,
      std::string("SELECT ") + pelk::index::kSpeculativeStamp,
      std::string("SELECT ") + pelk::index::kNextDirty,
      std::string("UPDATE objects SET last_used = ") + pelk::index::kNewestStamp + " WHERE hash = ?1",
      std::string("UPDATE objects SET dirty_seq = ") + pelk::index::kNextDirty + " WHERE hash = ?1",
  };
  bool scans = false;
  for (const std::string& q : statements) {
    std::printf("plan of %s\n", q.c_str());
    auto s = ix.conn().prepare("EXPLAIN QUERY PLAN " + q);
    if (!s) {
      std::fprintf(stderr, "index_6_bench: cannot explain %s: %s\n", q.c_str(), s.error().message.c_str());
      std::exit(1);
    }
    while (true) {
      auto row = s->step();
      if (!row || !*row) break;
      std::string detail = s->text(3);
      std::printf("  %s\n", detail.c_str());
      // "SCAN CONSTANT ROW" is the outer SELECT of a bare scalar; any other scan walks a table.
      if (detail.rfind("SCAN ", 0) == 0 && detail != "SCAN CONSTANT ROW") scans = true;
    }
  }
  if (scans) {
    std::fprintf(stderr, "index_6_bench: FAILED: a stamp or dirty-value query walks the objects table\n");
    std::exit(1);
  }
}

void BM_Touch10000(benchmark::State& state) {
  auto ix = serving_handle();
  if (!ix) return state.SkipWithError(ix.error().display().c_str());
  check_plans(*ix);
  // 10,000 blocks used one after another (a file read earlier): near stamps, spread hashes.
  std::vector<Hash> hashes;
  auto s = ix->conn().prepare("SELECT hash FROM objects WHERE last_used >= 400000 ORDER BY last_used LIMIT 10000");
  if (!s) return state.SkipWithError(s.error().message.c_str());
  while (true) {
    auto row = s->step();
    if (!row || !*row) break;
    hashes.push_back(s->hash(0).value());
  }
  for (auto _ : state) {
    auto r = ix->touch(hashes);
    if (!r) return state.SkipWithError(r.error().display().c_str());
    state.PauseTiming();
    (void)ix->checkpoint_passive();  // what the daemon's own worker does between writes
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Touch10000)->Unit(benchmark::kMillisecond);

void BM_InstallOneGiBMapInOneTransaction(benchmark::State& state) {
  auto ix = serving_handle();
  if (!ix) return state.SkipWithError(ix.error().display().c_str());
  constexpr uint32_t kLen = 262144;  // 4,096 blocks of the average cut size
  uint64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    (void)ix->checkpoint_passive();
    auto blocks = fresh_map(1'000'000 + n * 4096, 4096, kLen);
    std::string path = "/installs/file " + std::to_string(n++);
    state.ResumeTiming();
    auto r = ix->install_map({Install::Path{path}}, uint64_t{4096} * kLen, blocks);
    if (!r) return state.SkipWithError(r.error().display().c_str());
  }
}
BENCHMARK(BM_InstallOneGiBMapInOneTransaction)->Unit(benchmark::kMillisecond);

// One install of 200,000 blocks in steps, alone (argument 0) or while another thread writes with
// the daemon's short budget every 20 ms (argument 1): the longest step, and the other writer's
// turns and refusals.
void BM_SteppedInstall(benchmark::State& state) {
  const bool with_writer = state.range(0) != 0;
  auto ix = serving_handle();
  if (!ix) return state.SkipWithError(ix.error().display().c_str());
  for (auto _ : state) {
    // Each run lands on a new empty file, since an install in steps only writes onto one; ids far
    // above those the other benchmarks' installs take.
    static int64_t next_file = 1'000'000'000;
    int64_t id = next_file++;
    auto made = ix->conn().run("INSERT INTO files (id, parent, name, size) VALUES (?1, 0, ?2, 0)", id,
                               "stepped " + std::to_string(id));
    if (!made) return state.SkipWithError(made.error().message.c_str());
    std::atomic<bool> done{false};
    std::atomic<int> turns{0}, refused{0};
    std::thread other([&] {
      if (!with_writer) return;
      auto writer = serving_handle();
      if (!writer) return;
      pelk::index::WriteWait wait(pelk::index::kShortWriteBudget);
      while (!done) {
        auto r = writer->set_pin_failure(1, "probe", turns);  // file 1 is never installed onto
        (r ? turns : refused)++;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    pelk::index::STEP_MAX_US = 0;
    auto r = ix->install_map_batched({Install::Item{id, 0}}, 200000, fresh_map(uint64_t(id) * 1'000'000, 200000, 1),
                                     std::nullopt, [](uint64_t) { return true; });
    done = true;
    other.join();
    if (!r) return state.SkipWithError(r.error().display().c_str());
    double longest_ms = static_cast<double>(pelk::index::STEP_MAX_US.load()) / 1000.0;
    state.counters["longest_step_ms"] = longest_ms;
    state.counters["writer_turns"] = turns.load();
    state.counters["writer_refused"] = refused.load();
    std::printf("install in steps of 200,000 blocks%s: longest step %.1f ms (limit 150 ms): %s; the other writer "
                "got %d turns and was refused %d times\n",
                with_writer ? " beside a short-budget writer" : " alone", longest_ms,
                longest_ms <= 150.0 ? "within" : "OVER", turns.load(), refused.load());
  }
}
BENCHMARK(BM_SteppedInstall)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
