// The upload buffer over 1 GiB of dirty blocks (sizes spread from 64 KiB to 1 MiB, as the chunker
// cuts them) through a sink of fixed bandwidth: each PUT sleeps for its bytes at 100 MB/s, as one
// stream to a distant store would. Prints the PUTs made (1 GiB fills 33 packs of 32 MiB), the
// seconds and MB/s of the pass, the peak resident size of the process, and the stream count times
// 32 MiB that bounds what the packs in flight hold.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>

#include "daemon/core/durability/upload/upload_buffer.h"
#include "platform/clock.h"
#include "testing/dirty_drive.h"

namespace {

using namespace pelk;

constexpr uint64_t kTotal = uint64_t{1} << 30;
constexpr double kStreamBandwidth = 100e6;  // bytes per second

double peak_rss_mib() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Adds dirty blocks of spread sizes until `total` bytes.
void fill(testing::DirtyDrive& d, uint64_t total) {
  uint64_t added = 0;
  uint32_t seed = 0;
  while (added < total) {
    uint32_t len = 65536 + (seed * 2654435761u) % (1048576 - 65536);
    len = static_cast<uint32_t>(std::min<uint64_t>(len, total - added));
    d.add(len, seed++);
    added += len;
  }
}

void BM_OneGiBThroughAFixedBandwidthSink(benchmark::State& state) {
  testing::DirtyDrive d("upload-bench");
  fill(d, kTotal);
  const double rss_before = peak_rss_mib();
  std::atomic<uint64_t> puts{0};
  upload::Sink sink = [&](const upload::Payload& p) -> Result<std::string, std::string> {
    puts++;
    std::this_thread::sleep_for(std::chrono::duration<double>(static_cast<double>(p.bytes.size()) / kStreamBandwidth));
    return testing::payload_key(p.bytes);
  };
  const upload::StreamCount streams = upload::stream_count_from_env();
  upload::UploadBuffer buffer(d.stores(), d.key(), streams);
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
  state.counters["rss_before_MiB"] = rss_before;
  state.counters["peak_rss_MiB"] = peak_rss_mib();
  state.counters["streams_x_32MiB"] = static_cast<double>(streams.count * 32);
}
BENCHMARK(BM_OneGiBThroughAFixedBandwidthSink)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
