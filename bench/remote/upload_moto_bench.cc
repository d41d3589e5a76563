// The upload buffer against a real S3-compatible store on loopback (moto_server): 256 MiB of dirty
// blocks packed and PUT through the object-store client. Prints the MB/s of the pass, the PUTs and
// the peak resident size of this process (the store's own memory is its own).
#include <benchmark/benchmark.h>

#include "bench/upload_pass.h"
#include "daemon/core/durability/upload/upload_buffer.h"
#include "daemon/remote/s3/r2.h"
#include "testing/dirty_drive.h"
#include "testing/moto.h"

namespace {

using namespace pelk;

constexpr uint64_t kTotal = uint64_t{256} << 20;

void BM_UploadToMotoOnLoopback(benchmark::State& state) {
  std::string why;
  auto server = testing::MotoServer::start(&why);
  if (!server || !server->create_bucket("drive", &why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  const s3::R2 r2("127.0.0.1:" + std::to_string(server->port()), "drive", "AKIDTEST", "SECRETTEST");
  testing::DirtyDrive d("upload-moto-bench");
  bench::fill_dirty(d, kTotal);
  std::atomic<uint64_t> puts{0};
  upload::Sink sink = [&](const upload::Payload& p) -> Result<std::string, std::string> {
    puts++;
    auto put = r2.put_payload(p.bytes, nullptr);
    if (!put) return Err(put.error().text());
    return put->first;
  };
  const upload::StreamCount streams = upload::stream_count_from_env();
  upload::UploadBuffer buffer(d.stores(), d.key(), streams);
  bench::time_flushes(state, buffer, d, sink, puts);
  state.counters["streams"] = static_cast<double>(streams.count);
}
BENCHMARK(BM_UploadToMotoOnLoopback)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
