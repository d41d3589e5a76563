// What the upload benchmarks share: a drive filled with dirty blocks of spread sizes, and timed
// flushes of the upload buffer reported as counters.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "bench/peak_rss.h"
#include "daemon/core/durability/upload/upload_buffer.h"
#include "platform/clock.h"
#include "testing/dirty_drive.h"

namespace pelk::bench {

// Adds dirty blocks of 64 KiB to 1 MiB, spread by seed, until `total` bytes.
inline void fill_dirty(testing::DirtyDrive& d, uint64_t total) {
  uint64_t added = 0;
  for (uint32_t seed = 0; added < total; ++seed) {
    uint32_t len = 65536 + (seed * 2654435761u) % (1048576 - 65536);
    len = static_cast<uint32_t>(std::min<uint64_t>(len, total - added));
    d.add(len, seed);
    added += len;
  }
}

// Runs the benchmark's iterations as flushes of `buffer` through `sink` and reports the PUTs the
// sink counted, the seconds and MB/s of the last one and the peak resident size.
inline void time_flushes(benchmark::State& state, upload::UploadBuffer& buffer, testing::DirtyDrive& d,
                         const upload::Sink& sink, const std::atomic<uint64_t>& puts) {
  double seconds = 0;
  uint64_t bytes = 0;
  for (auto _ : state) {
    platform::Stopwatch took;
    auto shipped = buffer.flush(d.index(), sink);
    seconds = took.seconds();
    if (!shipped) {
      state.SkipWithError(shipped.error().text().c_str());
      return;
    }
    bytes = shipped->bytes;
  }
  state.counters["puts"] = static_cast<double>(puts.load());
  state.counters["seconds"] = seconds;
  state.counters["MB_per_s"] = static_cast<double>(bytes) / seconds / 1e6;
  state.counters["peak_rss_MiB"] = peak_rss_mib();
}

}  // namespace pelk::bench
