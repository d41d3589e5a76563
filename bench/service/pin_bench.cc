// Keeping a folder offline from the object store (a moto store on loopback): 1,000 files of 4 MiB
// each (4 GiB), shipped and dropped from the cache, then pinned at once through operation 5; the
// pins fetch two at a time until operation 45 reads the drive's files all ready. Prints MB/s; the
// fetch pool's own cold-read figure is bench_core_pool's "cold sequential read" line (a goal, not a
// gate). PELK_PIN_BENCH_FILES and PELK_PIN_BENCH_FILE_MB shrink the run for a machine whose disk
// cannot take 4 GiB above its safety margin.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "daemon/core/index/index.h"
#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/serve/wire/body.h"
#include "platform/clock.h"
#include "testing/moto.h"
#include "daemon/service/testing/served_drive.h"

namespace {

using namespace pelk;

uint64_t setting(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v ? std::strtoull(v, nullptr, 10) : fallback;
}

// (files, ready) of the whole root folder, as operation 45 counts them.
std::pair<uint64_t, uint64_t> readiness(testing::ServedDrive& d) {
  auto r = d.request(45, testing::u64s({0}));
  if (!r.ok()) return {0, 0};
  wire::Body in(*r);
  const uint64_t files = in.u64().value();
  return {files, in.u64().value()};
}

// The recorded failure of a pin that stopped, if one did.
std::optional<std::string> stopped_pin(testing::ServedDrive& d) {
  std::lock_guard<std::mutex> held(*d.drive().index_lock);
  auto shorts = d.drive().index->pinned_short();
  if (!shorts.ok()) return shorts.error().display();
  for (const index::PinnedShort& s : *shorts) {
    if (!s.failed) continue;
    auto entry = d.drive().index->entry(s.id);
    if (entry.ok() && *entry && (*entry)->pin_failure) return "a pin stopped: " + *(*entry)->pin_failure;
  }
  return std::nullopt;
}

void BM_PinAFolderFromTheStore(benchmark::State& state) {
  const uint64_t files = setting("PELK_PIN_BENCH_FILES", 1000);
  const uint64_t file_bytes = setting("PELK_PIN_BENCH_FILE_MB", 4) << 20;
  std::string why;
  auto moto = testing::MotoServer::start(&why);
  if (!moto || !moto->create_bucket("pelk", &why)) return state.SkipWithError(why.c_str());
  testing::ServedDrive d("127.0.0.1:" + std::to_string(moto->port()), (files * file_bytes >> 20) + 1024);
  for (uint64_t i = 0; i < files; ++i) {
    d.commit("clip-" + std::to_string(i) + ".mov", testing::varied(file_bytes, static_cast<uint32_t>(i + 1)));
  }
  d.ship_and_evict();
  double seconds = 0;
  for (auto _ : state) {
    platform::Stopwatch watch;
    std::vector<uint8_t> pin = testing::u64s({0});
    pin.push_back(1);
    auto pinned = d.request(5, pin);
    if (!pinned.ok()) return state.SkipWithError("the pin was refused");
    while (true) {
      auto [seen, ready] = readiness(d);
      if (seen == files && ready == files) break;
      if (auto stopped = stopped_pin(d)) return state.SkipWithError(stopped->c_str());
      if (watch.nanos() > 3600ll * 1000000000) return state.SkipWithError("the pins did not finish within an hour");
    }
    seconds = static_cast<double>(watch.nanos()) / 1e9;
  }
  const double mbs = static_cast<double>(files * file_bytes) / seconds / 1e6;
  state.counters["MB_per_s"] = mbs;
  std::printf("pinning a folder of %llu files (%llu MiB) from the store: %.1f MB/s in %.2f s; compare with "
              "bench_core_pool's cold sequential read\n",
              static_cast<unsigned long long>(files), static_cast<unsigned long long>(files * file_bytes >> 20), mbs,
              seconds);
}

BENCHMARK(BM_PinAFolderFromTheStore)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
