// The two SMB2 messages that carry file data: parsing a 1 MiB WRITE request (its data viewed where
// it was received, never copied) and writing a 1 MiB READ response into one buffer (the data copied
// once; the server itself writes only the fixed part and sends the data from the backend's buffer).
// Prints the rate of each in MB/s.
#include <benchmark/benchmark.h>

#include "smb/protocol/messages/read_write.h"
#include "smb/protocol/writer.h"

namespace {

using namespace pelk::smb;

constexpr size_t kData = 1 << 20;

Bytes write_request_body() {
  Bytes b;
  Writer w(b);
  w.u16(49);
  w.u16(0x70);
  w.u32(kData);
  w.u64(0);
  w.u64(1);
  w.u64(2);
  w.u32(0);
  w.u32(0);
  w.u16(0);
  w.u16(0);
  w.u32(0);
  b.resize(b.size() + kData, 0x5A);
  return b;
}

void set_rate(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kData);
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kData / 1e6,
                                              benchmark::Counter::kIsRate);
}

void BM_ParseWriteRequest1MiB(benchmark::State& state) {
  const Bytes body = write_request_body();
  for (auto _ : state) {
    auto q = WriteRequest::parse(body);
    if (!q.ok() || q->data.size() != kData) state.SkipWithError("the WRITE request did not parse");
    benchmark::DoNotOptimize(q->data.data());
  }
  set_rate(state);
}
BENCHMARK(BM_ParseWriteRequest1MiB);

void BM_WriteReadResponse1MiB(benchmark::State& state) {
  const Bytes data(kData, 0xA5);
  Bytes out;
  out.reserve(64 + 16 + kData);
  for (auto _ : state) {
    out.resize(64);  // the header in front, as the response builder leaves it
    if (!ReadResponse{data}.write_to(out).ok()) state.SkipWithError("the READ response was refused");
    benchmark::DoNotOptimize(out.data());
  }
  set_rate(state);
}
BENCHMARK(BM_WriteReadResponse1MiB);

}  // namespace
