// Decoding a folder's listing as the daemon sends it (op 3) into the link's items: a 10,000-entry
// folder, the names checked as path components one by one.
#include <benchmark/benchmark.h>

#include <string>

#include "daemon/service/serve/wire/put.h"
#include "smb/adapter/link/item.h"

namespace {

std::vector<uint8_t> listing(uint32_t n) {
  std::vector<uint8_t> b;
  pelk::wire::put_u32(b, n);
  for (uint32_t i = 0; i < n; ++i) {
    pelk::wire::put_u64(b, 1000 + i);
    pelk::wire::put_u64(b, 4096 + i);
    pelk::wire::put_u64(b, i + 1);
    pelk::wire::put_u64(b, 1'700'000'000'000 + i);
    pelk::wire::put_u8(b, i % 10 == 0 ? 1 : 0);
    pelk::wire::put_text(b, "Take " + std::to_string(i) + " - final cut.mov");
  }
  return b;
}

void BM_DecodeListing(benchmark::State& state) {
  const auto reply = listing(static_cast<uint32_t>(state.range(0)));
  for (auto _ : state) {
    auto items = pelk::smb::adapter::decode_listing(reply);
    if (!items.ok()) state.SkipWithError("listing refused");
    benchmark::DoNotOptimize(items);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(reply.size()));
}
BENCHMARK(BM_DecodeListing)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
