// The upload buffer over 1 GiB of dirty blocks (sizes spread from 64 KiB to 1 MiB, as the chunker
// cuts them) through a sink of fixed bandwidth: each PUT sleeps for its bytes at 100 MB/s, as one
// stream to a distant store would. Prints the PUTs made (1 GiB fills 33 packs of 32 MiB), the
// seconds and MB/s of the pass, the peak resident size of the process, and the stream count times
// 32 MiB that bounds what the packs in flight hold.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "bench/upload_pass.h"
#include "daemon/core/durability/upload/upload_buffer.h"
#include "testing/dirty_drive.h"

namespace {

using namespace pelk;

constexpr uint64_t kTotal = uint64_t{1} << 30;
constexpr double kStreamBandwidth = 100e6;  // bytes per second

void BM_OneGiBThroughAFixedBandwidthSink(benchmark::State& state) {
  testing::DirtyDrive d("upload-bench");
  bench::fill_dirty(d, kTotal);
  const double rss_before = bench::peak_rss_mib();
  std::atomic<uint64_t> puts{0};
  upload::Sink sink = [&](const upload::Payload& p) -> Result<std::string, std::string> {
    puts++;
    std::this_thread::sleep_for(std::chrono::duration<double>(static_cast<double>(p.bytes.size()) / kStreamBandwidth));
    return testing::payload_key(p.bytes);
  };
  const upload::StreamCount streams = upload::stream_count_from_env();
  upload::UploadBuffer buffer(d.stores(), d.key(), streams);
  bench::time_flushes(state, buffer, d, sink, puts);
  state.counters["rss_before_MiB"] = rss_before;
  state.counters["streams_x_32MiB"] = static_cast<double>(streams.count * 32);
}
BENCHMARK(BM_OneGiBThroughAFixedBandwidthSink)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
