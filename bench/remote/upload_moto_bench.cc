// The upload buffer against a real S3-compatible store on loopback (moto_server): 256 MiB of dirty
// blocks packed and PUT through the object-store client. Prints the MB/s of the pass, the PUTs and
// the peak resident size of this process (the store's own memory is its own).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "daemon/core/durability/upload/upload_buffer.h"
#include "daemon/remote/s3/r2.h"
#include "platform/clock.h"
#include "testing/dirty_drive.h"
#include "testing/moto.h"

namespace {

using namespace pelk;

constexpr uint64_t kTotal = uint64_t{256} << 20;

double peak_rss_mib() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void BM_UploadToMotoOnLoopback(benchmark::State& state) {
  std::string why;
  auto server = testing::MotoServer::start(&why);
  if (!server || !server->create_bucket("drive", &why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  const s3::R2 r2("127.0.0.1:" + std::to_string(server->port()), "drive", "AKIDTEST", "SECRETTEST");
  testing::DirtyDrive d("upload-moto-bench");
  uint64_t added = 0;
  for (uint32_t seed = 0; added < kTotal; ++seed) {
    uint32_t len = 65536 + (seed * 2654435761u) % (1048576 - 65536);
    d.add(len, seed);
    added += len;
  }
  std::atomic<uint64_t> puts{0};
  upload::Sink sink = [&](const upload::Payload& p) -> Result<std::string, std::string> {
    puts++;
    auto put = r2.put_payload(p.bytes, nullptr);
    if (!put) return Err(put.error().text());
    return put->first;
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
  state.counters["MB_per_s"] = static_cast<double>(bytes) / seconds / 1e6;
  state.counters["puts"] = static_cast<double>(puts.load());
  state.counters["seconds"] = seconds;
  state.counters["peak_rss_MiB"] = peak_rss_mib();
  state.counters["streams"] = static_cast<double>(streams.count);
}
BENCHMARK(BM_UploadToMotoOnLoopback)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
