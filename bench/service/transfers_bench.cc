// Operation 19 (the transfers in progress or stuck) on a drive of 1,000,000 files of which 100 owe
// bytes to the object store: its median answer time (goal: a few ms) and how far one answer raises
// the process's resident memory at its peak (goal: the whole daemon stays under 100 MB). The
// listing reads the owed files through their own index, so neither figure follows the drive's
// size. Prints figures; goals, not gates.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "daemon/service/testing/served_drive.h"
#include "platform/clock.h"
#include "testing/peak_memory.h"

namespace {

using namespace pelk;

constexpr int64_t kFiles = 1'000'000;
constexpr int kOwed = 100;

double median(std::vector<double>& v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A million settled files in one folder, written straight into the index in one transaction (the
// save path would take minutes and measure nothing of this listing), and a hundred real saves
// that nothing has shipped yet.
bool fill(testing::ServedDrive& d) {
  const int64_t folder = d.folder("Many");
  {
    std::lock_guard hold(*d.drive().index_lock);
    sql::Conn& c = d.ix().conn();
    auto top = c.query_int("SELECT max(id) FROM files");
    if (!top.ok() || !*top) return false;
    const int64_t base = **top + 1;
    if (!c.exec("BEGIN").ok()) return false;
    auto made = c.run(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?3) "
        "INSERT INTO files (id, parent, name, size, local_bytes) SELECT ?1 + i, ?2, 'f' || i, 4096, 4096 FROM n",
        base, folder, kFiles);
    if (!made.ok() || !c.run("UPDATE ids SET next = max(next, ?1)", base + kFiles + 1).ok()) return false;
    if (!c.exec("COMMIT").ok()) return false;
  }
  for (int i = 0; i < kOwed; ++i) d.commit("owed-" + std::to_string(i) + ".txt", "bytes of save " + std::to_string(i));
  return true;
}

void BM_TransfersOfAMillionFileDrive(benchmark::State& state) {
  testing::ServedDrive d;
  if (!fill(d)) return state.SkipWithError("could not fill the drive");
  std::vector<double> ms;
  uint64_t rows = 0;
  testing::PeakMemory::reset();
  const uint64_t before = testing::PeakMemory::bytes();
  for (auto _ : state) {
    for (int i = 0; i < 50; ++i) {
      platform::Stopwatch watch;
      auto r = d.ask(19);
      if (!r.ok()) return state.SkipWithError("op 19 failed");
      ms.push_back(static_cast<double>(watch.nanos()) / 1e6);
      rows = r->size() >= 4 ? (uint64_t{(*r)[0]} << 24 | uint64_t{(*r)[1]} << 16 | uint64_t{(*r)[2]} << 8 | (*r)[3]) : 0;
    }
  }
  const uint64_t peak = testing::PeakMemory::bytes();
  const double p50 = median(ms);
  state.counters["p50_ms"] = p50;
  std::printf("op 19 on %lld files, %llu rows: p50 %.2f ms (goal: a few ms); peak resident %.1f MB, raised %.1f MB "
              "by the answers (goal: under 100 MB in all)\n",
              static_cast<long long>(kFiles), static_cast<unsigned long long>(rows), p50, peak / 1e6,
              (peak > before ? peak - before : 0) / 1e6);
}

BENCHMARK(BM_TransfersOfAMillionFileDrive)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
