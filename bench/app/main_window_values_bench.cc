// The main window's per-page work over a folder of 10,000 items: the newest-first order, the
// automatic presentation and the page line, each as the shell asks for it on every redraw of a
// large folder. Names are clip, still, document and folder names of a shoot, a tenth of them with
// a combining accent, and a fifth of the times shared so the names decide. Goals: the order at most
// 10 ms, the presentation and the line at most 1 ms each. Goals, not gates.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "app/models/items/item_order.h"
#include "app/models/items/mw_page.h"

namespace {

using namespace pelk::app::views;

constexpr int kItems = 10000;

std::vector<MWItem> folderOfAShoot() {
  std::mt19937 random(7);
  const char* kinds[] = {".mov", ".mov", ".braw", ".jpg", ".dng", ".wav", ".pdf", ".prproj", ""};
  std::vector<MWItem> items;
  items.reserve(kItems);
  for (int i = 0; i < kItems; ++i) {
    MWItem item;
    item.id = static_cast<uint64_t>(i + 1);
    const char* kind = kinds[random() % std::size(kinds)];
    item.isFolder = *kind == '\0';
    item.name = (item.isFolder ? "Day " : "A00") + std::to_string(random() % 900) + "_C" + std::to_string(i) +
                (i % 10 == 0 ? "_cafe\u0301" : "") + kind;
    item.size = random() % 4'000'000'000ull;
    if (i % 17 != 0) item.modified = 1'700'000'000'000 + static_cast<int64_t>(random() % (i % 5 == 0 ? 50 : 90'000'000));
    item.badge = static_cast<Badge>(random() % 8);
    items.push_back(std::move(item));
  }
  return items;
}

void BM_SortNewestFirst(benchmark::State& state) {
  const std::vector<MWItem> listed = folderOfAShoot();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<MWItem> items = listed;
    state.ResumeTiming();
    sortNewestFirst(items);
    benchmark::DoNotOptimize(items.data());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_SortNewestFirst)->Unit(benchmark::kMillisecond);

void BM_AutoLayout(benchmark::State& state) {
  const std::vector<MWItem> items = folderOfAShoot();
  for (auto _ : state) benchmark::DoNotOptimize(autoLayout(items));
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_AutoLayout)->Unit(benchmark::kMicrosecond);

void BM_PageLine(benchmark::State& state) {
  MWPage page;
  page.drive = MWDrive{"01HZX", "Work"};
  page.items = folderOfAShoot();
  for (auto _ : state) benchmark::DoNotOptimize(line(page));
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_PageLine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
