// One write of an activity board of 1,000 saves still landing, each read from its staging record,
// rendered and put in place under a temporary name, as every change and every tick of a busy board
// does. The goal is that a write stays well below the tick's 2 s, so changes never queue behind it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "smb/adapter/board/board.h"
#include "testing/temp_dir.h"

namespace {

using namespace pelk::smb::adapter;

void BM_WriteBoard(benchmark::State& state) {
  pelk::testing::TempDir dir{"board-bench"};
  auto board = Board::make(dir.join("landings"), std::nullopt);
  const auto rows = static_cast<uint64_t>(state.range(0));
  for (uint64_t i = 0; i < rows; ++i) {
    auto stager = std::make_shared<pelk::smb::Locked<Stager>>(i);
    stager->lock()->staged_end = i * 4096;
    board->add_landing(i % 2 ? "Projects" : "Footage", 10'000 + i, "Take " + std::to_string(i) + " - final cut.mov",
                       1'073'741'824, stager);
  }
  for (auto _ : state) board->write();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteBoard)->Arg(1'000)->Unit(benchmark::kMicrosecond);

}  // namespace
