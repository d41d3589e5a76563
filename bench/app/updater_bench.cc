// The updater against a loopback feed offering a 60 MB build: the feed and its signature read and
// checked, then the build fetched, its length and SHA-256 checked, every archive entry judged,
// unpacked into the staging folder and the unpacked copy's signed manifest checked. Goal: the two
// together p50 <= 1.5 s. A goal, not a gate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "app/updates/updater/testing/loopback_feed.h"
#include "app/updates/updater/updater.h"
#include "testing/temp_dir.h"

namespace {

using namespace pelk::app::updates;

// Six 10 MB files: half of each random (as compressed resources are), half text-like.
bool bigCopy(const std::string& folder, const pelk::spine::SigningKey& key) {
  std::mt19937_64 random(7);
  std::filesystem::create_directories(folder + "/bin");
  std::filesystem::create_directories(folder + "/lib");
  for (int i = 0; i < 6; ++i) {
    std::string bytes(10 << 20, '\0');
    for (size_t at = 0; at < bytes.size() / 2; at += 8) {
      const uint64_t word = random();
      std::memcpy(bytes.data() + at, &word, 8);
    }
    for (size_t at = bytes.size() / 2; at < bytes.size(); ++at) bytes[at] = "pelkDrive library text "[at % 23];
    const std::string path = i == 0 ? folder + "/bin/pelkDrive" : folder + "/lib/part" + std::to_string(i) + ".so";
    if (!pelk::platform::replace_file(path, bytes, 0755).ok()) return false;
  }
  return pelk::spine::signCopy(folder, key, "2", "1.5").ok();
}

void feedAndArchiveCheck(benchmark::State& state) {
  pelk::testing::TempDir dir{"updater-bench"};
  auto pem = pelk::platform::read_file(PELK_COPY_TEST_PRIVATE_KEY);
  auto key = pelk::spine::privateKeyOfPem(pem.ok() ? *pem : std::string());
  if (!key.ok() || !bigCopy(dir.join("next"), *key)) {
    state.SkipWithError("the build could not be made");
    return;
  }
  testing::LoopbackFeed feed;
  const std::string archive = testing::packed(testing::entriesOf(dir.join("next")));
  feed.offer("1.5", "2", archive, *key);
  const Updater updater({feed.url("/feed.json"), PELK_COPY_TEST_KEY, "com.omberlux.pelkos", true});
  std::filesystem::create_directories(dir.join("opt"));
  std::vector<double> ms;
  for (auto _ : state) {
    const std::string staging = dir.join("opt/.pelkDrive.staged");
    std::filesystem::remove_all(staging);
    const auto start = std::chrono::steady_clock::now();
    auto item = updater.check(1);
    if (!item.ok()) {
      state.SkipWithError(item.error().description.c_str());
      return;
    }
    auto staged = updater.stage(*item, 1, staging);
    if (!staged.ok()) {
      state.SkipWithError(staged.error().description.c_str());
      return;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return;
  state.counters["archive_MB"] = double(archive.size()) / (1 << 20);
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["max_ms"] = ms.back();
}
BENCHMARK(feedAndArchiveCheck)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
