// The live decoration of a shown folder of 5,000 items, as the root view runs it every time it
// builds the window: 500 transfer rows of this device (two in five for the shown drive, the rest
// for two other drives), 60 uploads from other devices and 40 files open elsewhere, the three
// columns of the column view above the folder holding 600 more items. Beside it, the same page
// with nothing live for its drive, which is the copy of the page alone. Goal: well under a frame,
// at most 2 ms. A goal, not a gate.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "app/views/main-window/model/decorated_page.h"

namespace {

using namespace pelk::app;
using namespace pelk::app::views;

constexpr int kItems = 5000;
constexpr int kTransfers = 500;

const MWDrive kWork{"01HZXWORK", "Work", std::nullopt, "blue", true, "Mounted"};
const std::vector<MWDrive> kRows = {
    MWDrive{"02HZXHOME", "Home", std::nullopt, "green", true, "Mounted"},
    kWork,
    MWDrive{"03HZXARCH", "Archive", std::nullopt, "grey", false, "Not mounted"},
};

MWItem item(uint64_t id, std::mt19937& random) {
  MWItem i;
  i.id = id;
  i.isFolder = id % 11 == 0;
  i.name = (i.isFolder ? "Day " : "A00") + std::to_string(random() % 900) + "_C" + std::to_string(id) +
           (i.isFolder ? "" : ".mov");
  i.size = random() % 4'000'000'000ull;
  i.modified = 1'700'000'000'000 + static_cast<int64_t>(random() % 90'000'000);
  i.badge = i.isFolder ? Badge::onlineOnly : static_cast<Badge>(random() % 3);
  return i;
}

MWPage shownFolder() {
  std::mt19937 random(11);
  MWPage page;
  page.drive = kWork;
  page.phase.state = MWPhase::Loaded{};
  page.trail = {{9001, "Dailies"}, {9002, "Day 3"}, {9003, "Camera A"}};
  for (int i = 0; i < kItems; ++i) page.items.push_back(item(static_cast<uint64_t>(i + 1), random));
  for (uint64_t c = 0; c < 3; ++c) {
    MWColumn column{9001 + c, page.trail[c].name, {}, {}};
    for (uint64_t i = 0; i < 200; ++i) column.items.push_back(item(10'000 + c * 1000 + i, random));
    page.columns.push_back(std::move(column));
  }
  return page;
}

std::vector<models::Transfer> transfers() {
  std::mt19937 random(12);
  const char* drives[] = {"Work", "Home", "Archive", "Work", "Home"};
  std::vector<models::Transfer> rows;
  for (int i = 0; i < kTransfers; ++i) {
    models::Transfer t;
    t.drive = drives[i % 5];
    t.fileID = random() % (kItems + 600) + 1;
    t.size = 1 + random() % 4'000'000'000ull;
    t.local = random() % t.size;
    t.owed = i % 3 == 0 ? random() % t.size : 0;
    t.path = "/Dailies/Day 3/Camera A/A00" + std::to_string(t.fileID) + ".mov";
    rows.push_back(std::move(t));
  }
  return rows;
}

std::vector<models::UploadFromElsewhere> uploadsElsewhere() {
  std::vector<models::UploadFromElsewhere> rows;
  for (uint64_t i = 0; i < 60; ++i) {
    models::UploadFromElsewhere e;
    e.drive = i % 2 == 0 ? kWork.id : (i % 3 == 0 ? "Home" : kWork.name);
    e.fileID = 1 + i * 83;
    e.size = 1'000'000'000;
    e.sent = i * 10'000'000;
    e.device = "Ana’s studio";
    e.path = "/Dailies/Day 3/Camera A/B00" + std::to_string(i) + ".mov";
    rows.push_back(std::move(e));
  }
  return rows;
}

PresenceAnswer openElsewhere() {
  PresenceAnswer answer;
  for (uint64_t i = 0; i < 40; ++i) {
    OpenElsewhere row;
    row.drive = i % 4 == 0 ? "Home" : (i % 2 == 0 ? kWork.id : kWork.name);
    row.fileID = 2 + i * 97;
    row.state = i % 5 == 0 ? OpenElsewhere::State::stale : OpenElsewhere::State::live;
    row.since = 1'700'000'000 + static_cast<double>(i);
    row.person = "Bo Lind";
    row.device = "Edit bay 2";
    row.path = "/Dailies/Day 3/Camera A/A00" + std::to_string(row.fileID) + ".mov";
    answer.rows.push_back(std::move(row));
  }
  return answer;
}

void BM_DecorateShownFolder(benchmark::State& state) {
  const MWPage listed = shownFolder();
  const auto own = transfers();
  const auto elsewhere = uploadsElsewhere();
  const PresenceAnswer open = openElsewhere();
  for (auto _ : state) {
    MWPage page = decoratedPage(listed, kRows, own, elsewhere, open);
    benchmark::DoNotOptimize(page.items.data());
  }
  state.SetItemsProcessed(state.iterations() * (kItems + 600));
}
BENCHMARK(BM_DecorateShownFolder)->Unit(benchmark::kMicrosecond);

void BM_DecorateWithNothingLive(benchmark::State& state) {
  const MWPage listed = shownFolder();
  const auto own = transfers();
  std::vector<models::Transfer> elsewhereDrives;
  for (const models::Transfer& t : own) {
    if (t.drive != kWork.name) elsewhereDrives.push_back(t);
  }
  for (auto _ : state) {
    MWPage page = decoratedPage(listed, kRows, elsewhereDrives, {}, {});
    benchmark::DoNotOptimize(page.items.data());
  }
  state.SetItemsProcessed(state.iterations() * (kItems + 600));
}
BENCHMARK(BM_DecorateWithNothingLive)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
