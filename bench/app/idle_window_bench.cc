// The main window at rest over a folder of 5,000 items: the real root view and its root QML, drawn
// offscreen in software, over the drive list of a drive the built pelkos-daemon serves, its top
// folder holding 5,000 files. The beat is ticked every 5 seconds of the bench's clock, as the
// window's own clock would, and nothing else changes. Printed:
// - CPU % of this process and frames drawn over an idle interval with the window open;
// - resident size (RSS) with the window closed before it first opened, open on the listed folder,
//   and closed again (before and after handing freed heap back with malloc_trim);
// - where the memory goes: the heap (mallinfo2) taken by the QML engine alone, by the root's
//   types and items, by the 5,000-item page in the browser and in the shell (with the shell's
//   QML fields of it), and the image caches' limits.
// Offscreen in software by default; on Xvfb's GL with PELK_IDLE_ON_XVFB=1.
// Goals: no frame and under 0.5 % CPU at rest; under 250 MB open, under 150 MB closed. Figures,
// not gates. The daemon is a process of its own and is not counted.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmapCache>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "app/account/testing/qt_loop.h"
#include "app/design/render/xvfb.h"
#include "app/views/main-window/page_fields.h"
#include "app/views/main-window/testing/served_window.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/files.h"
#include "app/views/main-window/testing/window_plugins.h"


namespace {

using namespace pelk;
using namespace pelk::app;

constexpr int kItems = 5000;
constexpr int kBeatMs = 5000;
constexpr int kIdleMs = 30000;

double rssMib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// Bytes of the heap in use.
double heapMib() { return static_cast<double>(::mallinfo2().uordblks) / (1024.0 * 1024.0); }

double cpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The event loop as the program runs it, sleeping until something comes, for `ms`.
void runFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Until the window has drawn nothing for half a second, at most a minute.
void rest(const int& frames) {
  QElapsedTimer bound;
  bound.start();
  int seen = -1;
  while (seen != frames && !bound.hasExpired(60000)) {
    seen = frames;
    runFor(500);
  }
}

bool fill(views::testing::ServedWindow& rig) {
  for (int i = 0; i < kItems; ++i) {
    const std::string path = rig.served.stage_dir() + "/s" + std::to_string(i);
    if (!platform::replace_file(path, "take " + std::to_string(i)).ok()) return false;
    Bytes body;
    wire::put_u64(body, 0);
    wire::put_text(body, "take-" + std::to_string(i) + ".txt");
    wire::put_text(body, path);
    auto r = rig.drive->request(DaemonOp::commit, body);
    if (!r.ok()) return false;
  }
  return true;
}

void BM_WindowAtRestOver5000Items(benchmark::State& state) {
  views::testing::ServedWindow rig(PELKOS_DAEMON_PATH);
  if (const std::string why = rig.start(); !why.empty()) return state.SkipWithError(why.c_str());
  if (!fill(rig)) return state.SkipWithError("the folder was not filled");
  const auto listed = [&] {
    return account::testing::spinUntil([&] { return rig.listed() && rig.view->browser().page().items.size() == size_t(kItems); });
  };
  for (auto _ : state) {
    // Closed: the view lists the folder as the program does before any window (it is made at start).
    const double heapBeforePage = heapMib();
    rig.view->appeared();
    if (!listed()) return state.SkipWithError("the 5,000 items were not listed");
    rig.view->disappeared();
    const double heapPage = heapMib() - heapBeforePage;
    const double fieldsBefore = heapMib();
    QVariant fields = views::pageFields(rig.view->shell()->pageValue());
    const double heapFields = heapMib() - fieldsBefore;
    fields.clear();
    runFor(200);
    const double rssClosedFirst = rssMib();

    // Open: the engine alone, then the root's types and items on the listed folder.
    const double heapBeforeEngine = heapMib();
    rig.window = std::make_unique<QQuickWindow>();
    rig.engine = std::make_unique<QQmlEngine>();
    const double heapEngine = heapMib() - heapBeforeEngine;
    rig.engine.reset();
    rig.window.reset();
    const double heapBeforeOpen = heapMib();
    if (const std::string why = rig.open(); !why.empty()) return state.SkipWithError(why.c_str());
    int frames = 0;
    QObject::connect(rig.window.get(), &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    if (!listed()) return state.SkipWithError("the window did not list the folder");
    rest(frames);
    const double heapOpen = heapMib() - heapBeforeOpen;
    const double rssOpen = rssMib();

    // At rest: the beat every 5 seconds, nothing changing.
    const int framesBefore = frames;
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    int beats = 0;
    while (!wall.hasExpired(kIdleMs)) {
      runFor(static_cast<int>(std::min<qint64>(kBeatMs, kIdleMs - wall.elapsed())));
      if (wall.hasExpired(kIdleMs)) break;
      rig.beat->tick();
      ++beats;
    }
    const double cpu = 100.0 * (cpuSeconds() - cpuBefore) / (static_cast<double>(wall.elapsed()) / 1000.0);
    const int idleFrames = frames - framesBefore;
    const double rssOpenAfterIdle = rssMib();

    // Closed again, as the program lets the window go.
    rig.close();
    runFor(500);
    const double rssClosed = rssMib();
    ::malloc_trim(0);
    const double rssClosedTrimmed = rssMib();

    state.counters["idle_cpu_pct"] = cpu;
    state.counters["idle_frames"] = idleFrames;
    state.counters["rss_open_mib"] = rssOpen;
    state.counters["rss_closed_mib"] = rssClosed;
    std::printf("at rest over %d items, %d beats in %d s: CPU %.2f %% (goal < 0.5 %%), %d frames drawn (goal 0)\n", kItems,
                beats, kIdleMs / 1000, cpu, idleFrames);
    std::printf("RSS: closed before opening %.0f MiB; open %.0f MiB, %.0f MiB after the idle interval (goal < 250); "
                "closed again %.0f MiB, %.0f MiB after malloc_trim (goal < 150)\n",
                rssClosedFirst, rssOpen, rssOpenAfterIdle, rssClosed, rssClosedTrimmed);
    std::printf("heap in use: the listed page (browser, shell, their caches) %.1f MiB, its QML fields %.1f MiB when "
                "made; a QML engine and window alone %.1f MiB; the root's types and items on the page %.1f MiB\n",
                heapPage, heapFields, heapEngine, heapOpen);
    std::printf("rows: %zu items x %zu bytes of MWItem each before their texts; poster cache limit %lld MiB (no file "
                "is on this device here, so none is made); QPixmapCache limit %d KiB\n",
                rig.view->browser().page().items.size(), sizeof(views::MWItem),
                static_cast<long long>(views::MWPreviewCache::kCostLimit / (1024 * 1024)), QPixmapCache::cacheLimit());
  }
}
BENCHMARK(BM_WindowAtRestOver5000Items)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

// PELK_IDLE_ON_XVFB=1 draws on a private X server's GL (Mesa's software GL, as on a desktop
// without a GPU) instead of offscreen in Qt's software renderer.
int main(int argc, char** argv) {
  const char* onXvfb = ::getenv("PELK_IDLE_ON_XVFB");
  std::string why;
  const std::optional<pelk::design::Xvfb> server =
      onXvfb && std::string(onXvfb) == "1" ? pelk::design::Xvfb::startForQt(1600, 1000, 1, &why) : std::nullopt;
  if (onXvfb && std::string(onXvfb) == "1") {
    if (!server) {
      std::fprintf(stderr, "no X server: %s\n", why.c_str());
      return 1;
    }
    std::printf("drawn on Xvfb's GL at %s\n", server->display().c_str());
  } else {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QT_QUICK_BACKEND", "software", 1);
    std::printf("drawn offscreen in Qt's software renderer\n");
  }
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
