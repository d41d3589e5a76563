// The settings snapshot the places view builds at every change of a model it observes: 12 drives
// (each with its defaults, space figures and a store status), 20 devices and 200 transfer rows.
// Goal: p50 <= 1 ms. A goal, not a gate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/services/settings/snapshot/settings_snapshot.h"
#include "app/services/settings/snapshot/testing/snapshot_fixture.h"

namespace {

using namespace pelk::app;
using namespace pelk::app::views;

// The inputs are built once, ahead of the timed loop, so the samples leave out the making of ids,
// rows and defaults.
void settingsSnapshot(benchmark::State& state) {
  testing::TableDefaults defaults({{"storage.defaultDisk", std::string("/media/ann/Studio")},
                                   {"storage.defaultDiskName", std::string("Studio")},
                                   {"notify.lowOnRoom", false}});
  SnapshotInputs in = testing::memberInputs();
  in.backendAnswered = true;
  in.transfersAnswered = true;
  in.disks.eligible = {DiskChoice{"Home", 50'000'000'000, true, true, uint64_t{500'000'000'000}, std::string("/home")},
                       DiskChoice{"Studio", 900'000'000'000, false, true, uint64_t{2'000'000'000'000},
                                  std::string("/media/ann/Studio")}};
  in.disks.current = in.disks.eligible.front();
  in.cache.root = "/home/ann/.local/share/pelkDrive/cache";
  in.cache.summary = "12 GB cached";
  models::DiskRoom room;
  room.free = 50'000'000'000;
  in.cache.room = room;
  // The map has to exist before the loop below dereferences `perDrive` to add each drive's
  // figures.
  in.cache.perDrive.emplace();
  for (int i = 0; i < 12; ++i) {
    // This one id keys the drive's mount, its defaults, its space figures and its store status, so
    // all four must use the same string.
    const std::string id = "drive-" + std::to_string(1000 + i);
    SnapshotInputs::Mount m = testing::mountOf(id, "Drive " + std::to_string(i),
                                               i % 2 ? std::optional<std::string>("/run/user/1000/pelk/" + id)
                                                     : std::nullopt);
    m.reach = Reach{};
    in.mounts.push_back(m);
    (void)defaults.writable().set("driveColour." + id, std::string("moss"));
    (void)defaults.writable().set("driveLimit." + id, int64_t{10 + i});
    (void)defaults.writable().set("mountWhen.signIn." + id, true);
    models::DriveSpace space;
    space.id = id;
    space.resident = 5'000'000'000;
    space.keptOffline = 1'000'000'000;
    space.waiting = 1'000'000;
    (*in.cache.perDrive)[id] = space;
    StoreWire::Status status;
    // Every third drive is attached and every second has a mount path, so the two mix: drive 0 is
    // attached without a path, 3 attached with one, 1 on this device with one, 2 on this device
    // without.
    status.away.place = i % 3 ? StoreWire::Place::onThisDevice : StoreWire::Place::attached;
    status.away.disk = "Studio";
    in.stores[id] = status;
  }
  // Set before the devices, whose last activity is counted back from it.
  in.now = std::chrono::system_clock::now();
  for (int i = 0; i < 20; ++i) {
    account::ControlPlane::Device device;
    device.id = "dev-" + std::to_string(i);
    device.name = "Device " + std::to_string(i);
    // Even devices keep `lastActive` as it was made; odd ones go back from 30 hours (device 1) to
    // 570 (device 19).
    if (i % 2) device.lastActive = in.now - std::chrono::hours(30 * i);
    in.devices.push_back(device);
  }
  in.thisDeviceID = "dev-3";
  for (int i = 0; i < 200; ++i) {
    const auto& m = in.mounts[static_cast<size_t>(i) % in.mounts.size()];
    // Every fourth row gives the drive's name instead of its id, and every fifth passes 0: row 20
    // has the name and 0, row 21 the id and 21000.
    in.transfers.push_back(
        testing::transferOf(i % 4 ? m.id : m.name, i % 5 ? 1000 * i : 0, "/shots/take-" + std::to_string(i) + ".exr"));
  }

  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    SettingsData data = SettingsSnapshot::snapshot(in, *defaults);
    benchmark::DoNotOptimize(data);
    // The clock is read before the vector can grow and before `data` is destroyed, so neither
    // counts in this sample.
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  // Without a sample the indexing below would run past the end, and `ms.size() - 1` would wrap.
  if (ms.empty()) return;
  // Over 2000 sorted samples these are elements 1000 and 1980.
  const double p50 = ms[ms.size() / 2], p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["p50_ms"] = p50;
  state.counters["p99_ms"] = p99;
  std::printf("settings snapshot of 12 drives, 20 devices, 200 transfers: p50 %.3f ms (goal <= 1 ms), p99 %.3f ms "
              "over %zu\n",
              p50, p99, ms.size());
}
BENCHMARK(settingsSnapshot)->Iterations(2000);

}  // namespace
