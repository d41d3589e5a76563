// The main window's root view against the built pelkos-daemon, measured on the GUI thread's loop.
// - The window opening to its first listed page: the view made over the drive list, on screen,
//   the drive chosen and its root listed through the drive's own socket. Goal: p50 <= 50 ms.
// - One beat with 16 drives: the 16 drive rows made again, the drive re-checked, and the quiet
//   relist of the shown folder until it has published. Goal: p50 <= 20 ms.
// The beat is ticked by the bench (no real 5 seconds pass). Goals, not gates.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/spine/daemon/daemon_client.h"
#include "app/spine/mounting/background.h"
#include "app/spine/mounting/drives.h"
#include "app/spine/mounting/testing/drives_poll.h"
#include "app/spine/mounting/testing/recording_centre.h"
#include "app/spine/mounting/testing/watch_fixture.h"
#include "app/views/main-window/main_window_view.h"
#include "app/views/main-window/testing/manual_beat_clock.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "bench/app/served_drives.h"
#include "smb/adapter/testing/served_daemon.h"

namespace {

using namespace pelk;
using namespace pelk::app::views;
using pelk::app::views::testing::ManualBeatClock;
namespace fixture = pelk::mounting::testing;

using pelk::bench::Spread;
using pelk::bench::spreadOf;

bool loaded(const MainBrowser& b) {
  return b.running() == 0 && std::holds_alternative<MWPhase::Loaded>(b.page().phase.state);
}

// The daemon serving `count` drives and the drive list polled once over it.
struct Served {
  explicit Served(int count) : served(PELKOS_DAEMON_PATH, {.real_disk = true}) {
    if (!pelk::bench::serveDrives(served, count, fleet).empty()) return;
    defaults = std::make_unique<desktop::Defaults>(around.home.path() + "/defaults.json");
    notifiers = std::make_unique<mounting::Notifiers>(
        centre, *defaults, mounting::Notifiers::Clocks{[this] { return around.clock->nowNanos(); }, platform::wall_millis});
    drives = std::make_unique<mounting::Drives>(
        fixture::overServedDaemon(around, *defaults, *notifiers, *fleet, served.home()));
    ready = fixture::pollAndSettle(*drives, *around.clock) && drives->mounts().size() == size_t(count);
  }

  // The polls the windows' appearances started end before the drive list goes.
  ~Served() { mounting::backgroundPool().waitForDone(); }

  std::unique_ptr<MainWindowView> view(ManualBeatClock*& beat) {
    MainWindowModels m;
    m.drives = drives.get();
    m.navigator = &navigator;
    m.defaults = defaults.get();
    m.container = platform::Places::for_home(served.home()).group();
    MainWindowPieces p;
    p.browser.clientFor = [](const std::string& socket) -> BrowserPieces::Client {
      return std::make_shared<app::DaemonClient>(socket, kBrowserRequestSeconds);
    };
    p.browser.defaults = defaults.get();
    auto clock = std::make_unique<ManualBeatClock>();
    beat = clock.get();
    p.beat = std::move(clock);
    return std::make_unique<MainWindowView>(std::move(m), std::move(p));
  }

  smb::adapter::testing::ServedDaemon served;
  fixture::ScriptedSurroundings around;
  std::unique_ptr<app::DaemonClient> fleet;
  std::unique_ptr<desktop::Defaults> defaults;
  fixture::RecordingCentre centre;
  std::unique_ptr<mounting::Notifiers> notifiers;
  std::unique_ptr<mounting::Drives> drives;
  SettingsNavigator navigator;
  bool ready = false;
};

void BM_WindowOpenToFirstListedPage(benchmark::State& state) {
  Served s(1);
  if (!s.ready) return state.SkipWithError("the daemon or the drive list did not come up");
  std::vector<double> ms;
  for (auto _ : state) {
    for (int i = 0; i < 50; ++i) {
      ManualBeatClock* beat = nullptr;
      platform::Stopwatch watch;
      auto view = s.view(beat);
      view->appeared();
      if (!fixture::spinUntil([&] { return loaded(view->browser()); })) return state.SkipWithError("no listing");
      ms.push_back(watch.millis());
      view->disappeared();
    }
  }
  const Spread spread = spreadOf(ms);
  state.counters["p50_ms"] = spread.p50;
  state.counters["p99_ms"] = spread.p99;
  std::printf("window open to first listed page: p50 %.2f ms (goal <= 50 ms), p99 %.2f ms over %zu opens\n", spread.p50,
              spread.p99, ms.size());
}
BENCHMARK(BM_WindowOpenToFirstListedPage)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OneBeat(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Served s(count);
  if (!s.ready) return state.SkipWithError("the daemon or the drive list did not come up");
  ManualBeatClock* beat = nullptr;
  auto view = s.view(beat);
  view->appeared();
  if (!fixture::spinUntil([&] { return loaded(view->browser()); })) return state.SkipWithError("no listing");
  std::vector<double> ms, rows;
  for (auto _ : state) {
    for (int i = 0; i < 200; ++i) {
      const uint64_t before = view->browser().generation();
      platform::Stopwatch watch;
      beat->tick();
      rows.push_back(watch.millis());
      if (!fixture::spinUntil([&] { return view->browser().generation() > before && loaded(view->browser()); }))
        return state.SkipWithError("the beat did not relist");
      ms.push_back(watch.millis());
    }
  }
  const Spread spread = spreadOf(ms);
  const Spread made = spreadOf(rows);
  state.counters["p50_ms"] = spread.p50;
  state.counters["rows_p50_ms"] = made.p50;
  std::printf("one beat, %d drive(s): p50 %.2f ms%s, p99 %.2f ms over %zu beats; the tick itself (rows, choice, "
              "relist started): p50 %.2f ms\n",
              count, spread.p50, count == 16 ? " (goal <= 20 ms)" : "", spread.p99, ms.size(), made.p50);
}
BENCHMARK(BM_OneBeat)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
