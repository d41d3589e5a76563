// The palette's search, from the last keystroke to the hits on screen, over four drives of the
// built pelkos-daemon, each holding 500 items of which a dozen match: the 120 ms wait, then each
// drive asked at once over its own socket for 12 hits and their folders named. Goal: p50 <= 160 ms
// (the wait included). Mounting stays scripted: nothing is mounted, so the hits carry no path.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "app/account/testing/keyed_daemon.h"
#include "app/spine/daemon/wire_text.h"
#include "app/spine/mounting/testing/watch_fixture.h"
#include "app/views/palette/model/palette_controller.h"
#include "platform/clock.h"

namespace {

using namespace pelk;

app::Bytes u64(uint64_t v) {
  app::Bytes out(8);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(v >> (56 - 8 * i));
  return out;
}

struct Fleet : mounting::testing::ScriptedSurroundings {
  Fleet() {
    const char* folders[] = {"one", "two", "three", "four"};
    for (const char* f : folders) keyed.addBareDrive(f);
    if (!keyed.start().ok() || !keyed.serves(4)) return;
    for (const char* f : folders) {
      const std::string id = keyed.driveID(f);
      mounts.push_back(new mounting::DriveMount(app::DriveInfo{id, f, {}, {}, {}, {}},
                                                mounting::DriveServices(services()), &owner));
      app::DaemonClient drive(keyed.driveSocket(id), 30);
      auto make = [&](uint64_t parent, bool folder, const std::string& name) -> uint64_t {
        app::Bytes body = u64(parent);
        body.push_back(folder ? 1 : 0);
        app::appendWireString(name, body);
        auto r = drive.request(app::DaemonOp::create, body);
        return r.ok() && r->size() >= 8 ? app::readWireU64(*r, 0) : 0;
      };
      uint64_t folder = make(0, true, "Renders");
      for (int i = 0; i < 500; ++i) {
        if (i % 50 == 0) folder = make(folder, true, "Reel " + std::to_string(i / 50));
        make(folder, false, (i % 40 == 0 ? "shot-" : "plate-") + std::to_string(i) + ".exr");
      }
    }
    ready = true;
  }
  app::account::testing::KeyedDaemon keyed{PELKOS_DAEMON_PATH};
  QObject owner;
  std::vector<mounting::DriveMount*> mounts;
  bool ready = false;
};

void BM_PaletteLastKeystrokeToHits(benchmark::State& state) {
  static Fleet fleet;
  if (!fleet.ready) return state.SkipWithError("the daemon did not serve four drives");
  app::views::PaletteServices s;
  s.mounts = [] { return fleet.mounts; };
  s.container = std::filesystem::path(fleet.keyed.driveSocket(fleet.mounts[0]->id())).parent_path().string();
  s.clientOn = mounting::daemonClients();
  s.clock = mounting::MountClock::live();
  s.files = std::make_shared<const desktop::FileManager>(QDBusConnection(QStringLiteral("none")),
                                                         [](const std::string&) {});
  app::views::PaletteController palette(s);
  std::vector<double> ms;
  int n = 0;
  for (auto _ : state) {
    const int64_t start = platform::monotonic_nanos();
    palette.setQuery(n++ % 2 ? "shot" : "shot-");
    while (palette.content().searching) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    ms.push_back((platform::monotonic_nanos() - start) / 1e6);
    if (palette.content().sections.size() != 4) return state.SkipWithError("not every drive answered");
  }
  std::sort(ms.begin(), ms.end());
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
}
BENCHMARK(BM_PaletteLastKeystrokeToHits)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
