// Costs every durable write pays: replacing a small file whole, and folding a name to its key.
#include <benchmark/benchmark.h>

#include "platform/files.h"
#include "platform/unicode.h"
#include "testing/temp_dir.h"

namespace {

void BM_ReplaceSmallFile(benchmark::State& state) {
  pelk::testing::TempDir dir;
  std::string body(static_cast<size_t>(state.range(0)), 'x');
  std::string path = dir.join("record");
  for (auto _ : state) {
    auto r = pelk::platform::replace_file(path, body);
    if (!r) state.SkipWithError(r.error().text.c_str());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReplaceSmallFile)->Arg(256)->Arg(64 << 10);

void BM_FoldKey(benchmark::State& state) {
  std::string name = "Quarterly Budget \xE2\x80\x93 Caf\xC3\xA9 Stra\xC3\x9F" "e (final).DOCX";
  for (auto _ : state) benchmark::DoNotOptimize(pelk::platform::fold_key(name));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FoldKey);

}  // namespace
