// What committing a local file costs over the bare cut + hash + seal pipeline: commit_file_to of a
// 1 GiB file of random bytes into a fresh drive per iteration (cutting, hashing, sealing, writing
// and forcing every block file, flushing the store, installing the map), beside the pipeline over
// the same bytes in memory, measured the way the crypto benchmark measures it, on one thread.
//
// Counters: MB_per_s (commit), pipeline_MB_per_s, ratio = commit time / pipeline time (the install
// should cost at most 30 % over the pipeline: a ratio of 1.30 or less), and load_1min, the
// machine's load average when the run began: the commit's flushes share the disk with whatever
// else runs, so a figure means little without it. BM_CommitFileToExactOrder measures the same
// commit forced into the exact order (the whole file cut and counted before any block is
// written), for the gain of writing while cutting on the same machine at the same time.
#include <benchmark/benchmark.h>

#include <fcntl.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "daemon/core/cache/cache.h"
#include "daemon/core/cache/install.h"
#include "bench/core/bench_bytes.h"
#include "daemon/core/sealing/chunk/cut.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "testing/temp_dir.h"

namespace {

namespace cache = pelk::cache;
namespace chunk = pelk::chunk;
namespace cipher = pelk::cipher;
using pelk::platform::Bytes;

constexpr size_t kFileBytes = pelk::bench::kGiB;

const Bytes& data() { return pelk::bench::random_gib(); }
cipher::Key drive_key() { return pelk::bench::bench_key(); }

// One pass of what a save does per block in memory: cut, name by BLAKE3, seal. Answers seconds.
double pipeline_seconds(const cipher::Cipher& c, benchmark::State& state) {
  pelk::platform::Stopwatch took;
  pelk::bench::cut_hash_seal(c, data(), state);
  return took.seconds();
}

void commit_bench(benchmark::State& state, cache::CommitWay way) {
  pelk::testing::TempDir source("pelk-commit-src");
  const std::string path = source.join("local.bin");
  {
    auto fd = pelk::platform::open_file(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!fd || !pelk::platform::write_all(fd->get(), data(), path).ok()) {
      state.SkipWithError("could not write the source file");
      return;
    }
  }
  const cipher::Cipher c(drive_key());
  double load[1] = {-1};
  (void)::getloadavg(load, 1);
  double commit_total = 0, pipeline_total = 0;
  for (auto _ : state) {
    pipeline_total += pipeline_seconds(c, state);

    pelk::testing::TempDir drive("pelk-commit-drive");
    auto opened = cache::Cache::open(drive.path(), uint64_t{1} << 40, drive_key());
    if (!opened) {
      state.SkipWithError(opened.error().text().c_str());
      return;
    }
    cache::Cache& cache = **opened;
    pelk::platform::Stopwatch took;
    {
      std::lock_guard<std::mutex> hold(cache.mu);
      auto installed =
          cache::commit_file_by(cache, pelk::index::Install{pelk::index::Install::Child{0, "local.bin"}}, path, way);
      if (!installed) {
        state.SkipWithError(installed.error().text().c_str());
        return;
      }
    }
    const double seconds = took.seconds();
    commit_total += seconds;
    state.SetIterationTime(seconds);
  }
  const double mb = static_cast<double>(kFileBytes) / 1048576.0 * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileBytes));
  state.counters["MB_per_s"] = mb / commit_total;
  state.counters["pipeline_MB_per_s"] = mb / pipeline_total;
  state.counters["ratio"] = commit_total / pipeline_total;
  state.counters["load_1min"] = load[0];
}

void BM_CommitFileTo(benchmark::State& state) { commit_bench(state, cache::CommitWay::bound_first); }
void BM_CommitFileToExactOrder(benchmark::State& state) { commit_bench(state, cache::CommitWay::exact); }

BENCHMARK(BM_CommitFileTo)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommitFileToExactOrder)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
