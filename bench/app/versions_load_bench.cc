// A file's versions as the sheet receives them: the daemon's reply of 5,000 versions (the most it
// lists) decoded, the earlier ones sectioned by day, and each row's words made (time, detail,
// "Kept until"), as one list load does on the GUI thread. The goal for the whole load is under
// 16 ms, one frame. A goal, not a gate.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/design/labels/relative_day.h"
#include "app/models/versions/version_sections.h"
#include "app/models/versions/version_texts.h"
#include "app/models/versions/versions_model.h"
#include "app/views/versions/testing/version_replies.h"

namespace {

using namespace pelk::app;
using namespace pelk::app::views;

constexpr int kVersions = 5000;
constexpr int64_t kNow = 1'709'650'000'000;  // Mar 5, 2024

// Saves every ten minutes or so over two months, newest first, each replaced by one of a few
// devices with the stamp a restore leaves.
Bytes aLongHistory() {
  std::vector<FileVersion> versions;
  versions.reserve(kVersions);
  const char* devices[] = {"Studio, 2024-03-03 16.05.00", "Edit Bay 2, 2024-02-11 09.12.44", "unknown", ""};
  for (int i = 0; i < kVersions; ++i) {
    FileVersion v;
    v.id = static_cast<uint64_t>(kVersions - i);
    v.size = 1'000'000 + static_cast<uint64_t>(i) * 1337;
    v.written = static_cast<uint64_t>(kNow - int64_t{i} * 1'030'000);
    v.displaced = i == 0 ? 0 : v.written + 1000;
    v.expires = i == 0 ? 0 : static_cast<uint64_t>(kNow / 1000 + 30 * 86400 - i * 500);
    v.flags = i == 0 ? 1 : 0;
    v.actor = devices[i % 4];
    versions.push_back(v);
  }
  return testing::versionListReply(30 * 86400, true, versions);
}

void BM_DecodeVersions(benchmark::State& state) {
  const Bytes reply = aLongHistory();
  for (auto _ : state) benchmark::DoNotOptimize(decodeVersions(reply));
  state.SetItemsProcessed(state.iterations() * kVersions);
}
BENCHMARK(BM_DecodeVersions)->Unit(benchmark::kMicrosecond);

void BM_SectionEarlier(benchmark::State& state) {
  VersionsModel model;
  model.versions = decodeVersions(aLongHistory())->versions;
  for (auto _ : state) benchmark::DoNotOptimize(versionSections(model.earlier(), kNow));
  state.SetItemsProcessed(state.iterations() * kVersions);
}
BENCHMARK(BM_SectionEarlier)->Unit(benchmark::kMillisecond);

// The whole load: decoded, sectioned, and every row's words.
void BM_ALoad(benchmark::State& state) {
  const Bytes reply = aLongHistory();
  for (auto _ : state) {
    VersionsModel model;
    model.versions = decodeVersions(reply)->versions;
    const auto sections = versionSections(model.earlier(), kNow);
    size_t words = 0;
    for (const auto& section : sections) {
      for (const FileVersion& v : section.versions) {
        words += pelk::design::timeOfDayText(static_cast<int64_t>(v.written)).size() + versionDetailText(v).size() +
                 keptUntilText(v, kNow).size();
      }
    }
    benchmark::DoNotOptimize(words);
  }
  state.SetItemsProcessed(state.iterations() * kVersions);
}
BENCHMARK(BM_ALoad)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
